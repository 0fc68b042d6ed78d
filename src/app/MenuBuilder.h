#pragma once
// The menu bar of a document window. Command items post their name on the command bus with the window's
// document (the Tools items post the tool's raw value); "Thumbnails" shows or hides this window's thumbnail
// column; the three setting toggles change the setting for every window.

namespace app {

class DocumentWindow;

namespace MenuBuilder {

void populate(DocumentWindow& window);

}  // namespace MenuBuilder

}  // namespace app
