#pragma once

#include <QIcon>
#include <QString>

namespace app {

// The desktop theme's icon of that name, else the one bundled with the program (":/icons/<name>.svg").
QIcon themeIcon(const QString& name);

}  // namespace app
