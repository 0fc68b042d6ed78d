#pragma once
// The default appearance string (/DA) of a field or text box: "/Helv 12 Tf 0 0 1 rg".
//
// A pure function of the text: it touches no font, registry or document, so the writer may call it on its
// background thread. Only the last font operator counts, and an "rg" colour anywhere beats any "g".

#include <QStringView>

#include "forms/Appearance.h"

namespace forms::DocumentFont {

// At most name (the resource name as written, without slash), size, explicitAutoSize and the colour are set.
// A size that is not above 0 sets explicitAutoSize and leaves size absent. CMYK ("k") is not read, and
// numbers have no sign or exponent ("-1 g" reads as 1).
Appearance parseDefaultAppearance(QStringView defaultAppearance);

}  // namespace forms::DocumentFont
