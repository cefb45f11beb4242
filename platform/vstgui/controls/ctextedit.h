#pragma once

// Single-line text field drawn inside the frame. A click opens it (the field
// becomes the frame's focus view) with its whole text selected, so that the
// first typed character replaces it; Return, or losing the focus (a click
// elsewhere), commits; Escape restores the text and closes it.
//
// Keys while open: Left/Right and Home/End move the caret (with Shift they
// extend the selection; without it a selection collapses to its side),
// Backspace/Delete remove the selection or one character, Ctrl+A selects
// all, a character replaces the selection. A click inside the open field
// places the caret (Shift-click extends the selection, a drag selects); a
// double click selects all, also one whose first click opened the field.
//
// Commit: only text the user changed commits. While the field is open the
// control is not "editing", so values the host sends meanwhile update the
// label's text (the typed text stays on screen until the field closes); a
// field closed with the text it opened with therefore closes as Escape does
// and shows the label's current text, without writing an older value back.
// A changed text is then offered to the text check, when one is set: text
// that gives the control no new value (refused, or the value it has) closes
// the field the same way. Otherwise beginEdit, setText, valueChanged, endEdit.

#include "vstgui/controls/ctextlabel.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string_view>
#include <utility>

namespace VSTGUI {

class CTextEdit : public CTextLabel
{
public:
	CTextEdit (const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr text = nullptr,
	           CBitmap* background = nullptr, int32_t style = 0);

	// Asked before a commit whether the typed text gives the control a new
	// value; false closes the field without an edit. Without a check, text
	// equal to the label's commits nothing, other text commits.
	using TextCheckFunction = std::function<bool (CTextEdit* field, const UTF8String& text)>;
	void setTextCheckFunction (TextCheckFunction check) { textCheck = std::move (check); }

	void setImmediateTextChange (bool state) { immediateTextChange = state; }
	bool getImmediateTextChange () const { return immediateTextChange; }

	// Field state.
	bool isOpen () const { return open; }
	const UTF8String& getEditText () const { return editText; }
	// Caret position in bytes into the edit text.
	std::size_t getCaretPosition () const { return caret; }
	// The selected bytes of the edit text: from start to end, empty when
	// they are equal (the caret is one end, the other stays where the
	// selection began).
	std::size_t getSelectionStart () const { return std::min (anchor, caret); }
	std::size_t getSelectionEnd () const { return std::max (anchor, caret); }
	bool hasSelection () const { return anchor != caret; }
	void selectAll ();

	// Opens the field (as a click does). False when not attached to a frame.
	bool openEditor ();
	// Closes the field and commits the given text when it is the user's
	// change: on an open field text other than the opening text, on a closed
	// one text other than the label's, and accepted by the text check.
	void commitText (const UTF8String& newText);
	// Closes the field without a commit.
	void cancel ();

	// Locale-independent number at the start of text (blanks before it
	// skipped, the longest number prefix taken). A number beyond the double
	// range gives the largest double of its sign, one too small for it zero.
	// False when the text does not start with a number ("inf" and "nan" are
	// none).
	static bool parseLeadingNumber (std::string_view text, double& value);

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState& buttons) override;
	CMouseEventResult onMouseUp (CPoint& where, const CButtonState& buttons) override;
	int32 onKeyDown (VstKeyCode& keyCode) override;
	void takeFocus () override;
	void looseFocus () override;
	bool removed (CView* parent) override;
	CView* newCopy () const override;

protected:
	void startEditing ();
	void closeEditor ();
	void insertText (std::string_view utf8);
	// Moves the caret; extend keeps the other end of the selection, otherwise
	// the selection is dropped.
	void moveCaret (std::size_t position, bool extend);
	// Removes the selected text; false when nothing was selected.
	bool eraseSelection ();
	// The text area (the view inset by the text inset) and the x of the edit
	// text's start in it: the label's alignment while the text fits, else
	// scrolled so that the caret stays inside.
	CRect textArea () const;
	CCoord textStart (CDrawContext& context, const CRect& area) const;
	// The character boundary nearest to a point of the view.
	std::size_t positionAt (const CPoint& where) const;

	UTF8String editText;
	UTF8String openingText; // the edit text when the field opened
	TextCheckFunction textCheck;
	std::size_t caret {0};
	std::size_t anchor {0};
	bool open {false};
	bool selecting {false};
	std::chrono::steady_clock::time_point openingClickTime;
	CPoint openingClickPoint;
	bool immediateTextChange {false};
};

} // VSTGUI
