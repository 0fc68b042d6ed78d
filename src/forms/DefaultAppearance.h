#pragma once
// The default appearance string (/DA) of a field or text box: "/Helv 12 Tf 0 0 1 rg".
//
// Read by the one /DA reader (platform/pdf/DefaultAppearance.h) and put into the form layer's record. A pure
// function of the text: it touches no font, registry or document, so the writer may call it on its
// background thread. Only the last font operator and the last fill colour (g, rg or k) count.

#include <QStringView>

#include "forms/Appearance.h"

namespace forms::DocumentFont {

// At most name (the resource name without slash, #xx escapes decoded), size, explicitAutoSize and the colour
// are set. A size that is not above 0 sets explicitAutoSize and leaves size absent.
Appearance parseDefaultAppearance(QStringView defaultAppearance);

}  // namespace forms::DocumentFont
