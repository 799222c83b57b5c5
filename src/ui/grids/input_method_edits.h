#pragma once
// Starting a cell's edit from an input method's commit. An input method may
// commit text without composing first (a full-width digit or sign, a
// punctuation mark, a word some engines commit at once) while the grid has
// the focus and no editor is open. The view opens the current cell's editor
// for such a commit as for a typed key, but drops the committed text; here
// the editor gets it. A composition that starts with a pre-edit is left to
// the view, which keeps it going into the editor it opens.

class QAbstractItemView;

// Installs the start on view; its edit triggers decide as for a typed key
// (AnyKeyPressed must be among them).
void StartEditsFromInputMethod(QAbstractItemView* view);
