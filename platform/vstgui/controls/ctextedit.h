#pragma once

// Single-line text field drawn inside the frame. A click opens it (the field
// becomes the frame's focus view); Return, or losing the focus (a click
// elsewhere), commits; Escape restores the text and closes it.
//
// Commit: when the typed text differs from the label's text, beginEdit,
// setText, valueChanged, endEdit. While the field is open the control is not
// "editing", so values the host sends meanwhile update the label's text; the
// typed text stays on screen until the field closes.

#include "vstgui/controls/ctextlabel.h"

#include <string_view>

namespace VSTGUI {

class CTextEdit : public CTextLabel
{
public:
	CTextEdit (const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr text = nullptr,
	           CBitmap* background = nullptr, int32_t style = 0);

	void setImmediateTextChange (bool state) { immediateTextChange = state; }
	bool getImmediateTextChange () const { return immediateTextChange; }

	// Field state.
	bool isOpen () const { return open; }
	const UTF8String& getEditText () const { return editText; }
	// Caret position in bytes into the edit text.
	std::size_t getCaretPosition () const { return caret; }

	// Opens the field (as a click does). False when not attached to a frame.
	bool openEditor ();
	// Runs the commit with the given text and closes the field.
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
	int32 onKeyDown (VstKeyCode& keyCode) override;
	void takeFocus () override;
	void looseFocus () override;
	bool removed (CView* parent) override;
	CView* newCopy () const override;

protected:
	void closeEditor ();
	void insertText (std::string_view utf8);

	UTF8String editText;
	std::size_t caret {0};
	bool open {false};
	bool immediateTextChange {false};
};

} // VSTGUI
