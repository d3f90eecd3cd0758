#pragma once

class QWebEngineView;

// Arrow keys in a list page: Down and Up choose the next or previous entry
// as a click on it would (the entry marked in the list's highlight colour is
// the current one), scrolling it into sight. The page text is untouched: the
// keys are read from the program's own script world.
void AddListKeys(QWebEngineView* view);
