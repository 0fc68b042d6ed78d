#pragma once
// Fixture of the include-order check: a drawing header that reaches up into the document layer.

#include "platform/gfx/Context.h"
#include "platform/pdf/Page.h"
