#pragma once
// Fixture of the include-order check: a document-layer header, included downwards only.

#include "platform/gfx/Context.h"
