#pragma once
// The names menu items post on the command bus. The first six are the ones the document windows have
// always answered to; the others stand for the standard application items.

#include <QString>

namespace app::command {

inline const QString exportDocument = QStringLiteral("ravavidir.export");
inline const QString print = QStringLiteral("ravavidir.print");
inline const QString find = QStringLiteral("ravavidir.find");
inline const QString goToPage = QStringLiteral("ravavidir.goToPage");
inline const QString extractPages = QStringLiteral("ravavidir.extractPages");  // object: the document
inline const QString selectTool = QStringLiteral("ravavidir.selectTool");  // object: the tool's raw value

inline const QString newDocument = QStringLiteral("ravavidir.new");
inline const QString open = QStringLiteral("ravavidir.open");
inline const QString save = QStringLiteral("ravavidir.save");
inline const QString saveAs = QStringLiteral("ravavidir.saveAs");
inline const QString revert = QStringLiteral("ravavidir.revert");
inline const QString close = QStringLiteral("ravavidir.close");
inline const QString quit = QStringLiteral("ravavidir.quit");
inline const QString undo = QStringLiteral("ravavidir.undo");
inline const QString redo = QStringLiteral("ravavidir.redo");
inline const QString cut = QStringLiteral("ravavidir.cut");
inline const QString copy = QStringLiteral("ravavidir.copy");
inline const QString paste = QStringLiteral("ravavidir.paste");
inline const QString selectAll = QStringLiteral("ravavidir.selectAll");
inline const QString showFonts = QStringLiteral("ravavidir.showFonts");
inline const QString about = QStringLiteral("ravavidir.about");

}  // namespace app::command
