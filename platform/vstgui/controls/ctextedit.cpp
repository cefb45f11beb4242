#include "vstgui/controls/ctextedit.h"

#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"
#include "vstgui/parse_util.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

namespace VSTGUI {

namespace {

bool isContinuationByte (char c)
{
	return (static_cast<unsigned char> (c) & 0xC0) == 0x80;
}

std::size_t previousCharStart (const std::string& s, std::size_t pos)
{
	if (pos == 0)
		return 0;
	--pos;
	while (pos > 0 && isContinuationByte (s[pos]))
		--pos;
	return pos;
}

std::size_t nextCharStart (const std::string& s, std::size_t pos)
{
	if (pos >= s.size ())
		return s.size ();
	++pos;
	while (pos < s.size () && isContinuationByte (s[pos]))
		++pos;
	return pos;
}

std::string encodeUTF8 (int32_t cp)
{
	std::string out;
	if (cp >= 0)
		appendUTF8 (out, static_cast<uint32_t> (cp));
	return out;
}

// A second click within this time of the one that opened the field, at
// about the same place, belongs to a double click.
constexpr std::chrono::milliseconds kDoubleClickTime (500);

// Behind the selected characters of an open field.
constexpr CColor kSelectionColor (51, 102, 204, 255);

// The baseline of one line of text centred vertically in area, as the text
// drawing of the labels places it.
CCoord textBaseline (CDrawContext& context, const CRect& area)
{
	CCoord ascent = 0.;
	CCoord descent = 0.;
	context.getFontMetrics (ascent, descent);
	return area.top + area.getHeight () / 2. + (ascent - descent) / 2.;
}

// The power of ten of the first non-zero digit of a decimal number (digits,
// an optional point, an optional exponent), saturated far beyond the double
// range; 0 for a number without a non-zero digit.
long long leadingPowerOfTen (std::string_view number)
{
	constexpr long long limit = 1000000000;
	std::size_t i = 0;
	long long integerDigits = 0; // digits before the point, leading zeros skipped
	bool nonZero = false;
	while (i < number.size () && number[i] >= '0' && number[i] <= '9')
	{
		nonZero = nonZero || number[i] != '0';
		if (nonZero && integerDigits < limit)
			++integerDigits;
		++i;
	}
	long long power = integerDigits - 1;
	if (!nonZero && i < number.size () && number[i] == '.')
	{
		power = -1;
		for (++i; i < number.size () && number[i] == '0'; ++i)
			power = std::max (power - 1, -limit);
		nonZero = i < number.size () && number[i] >= '1' && number[i] <= '9';
	}
	if (!nonZero)
		return 0;
	while (i < number.size () && number[i] != 'e' && number[i] != 'E')
		++i;
	long long exponent = 0;
	if (i < number.size ())
	{
		++i;
		bool negativeExponent = false;
		if (i < number.size () && (number[i] == '+' || number[i] == '-'))
			negativeExponent = number[i++] == '-';
		for (; i < number.size () && number[i] >= '0' && number[i] <= '9'; ++i)
			exponent = std::min (exponent * 10 + (number[i] - '0'), limit);
		if (negativeExponent)
			exponent = -exponent;
	}
	return power + exponent;
}

} // namespace

CTextEdit::CTextEdit (const CRect& size, IControlListener* listener, int32_t tag, UTF8StringPtr txt,
                      CBitmap* background, int32_t style)
: CTextLabel (size, listener, tag, txt, background, style)
{
	setWantsFocus (true);
}

bool CTextEdit::parseLeadingNumber (std::string_view text, double& value)
{
	while (!text.empty () && (text.front () == ' ' || text.front () == '\t' || text.front () == '\n' ||
	                          text.front () == '\r' || text.front () == '\v' || text.front () == '\f'))
		text.remove_prefix (1);
	bool negative = false;
	if (!text.empty () && (text.front () == '+' || text.front () == '-'))
	{
		negative = text.front () == '-';
		text.remove_prefix (1);
		if (!text.empty () && (text.front () == '+' || text.front () == '-'))
			return false;
	}
	double result = 0.;
	auto [ptr, ec] = std::from_chars (text.data (), text.data () + text.size (), result);
	if (ptr == text.data ())
		return false;
	if (ec == std::errc::result_out_of_range)
	{
		// A number too large for a double is still a number beyond any range:
		// the largest double stands for it, and zero for one too small.
		result = leadingPowerOfTen (std::string_view (text.data (), static_cast<std::size_t> (ptr - text.data ()))) >= 0
		             ? std::numeric_limits<double>::max ()
		             : 0.;
	}
	else if (ec != std::errc () || !std::isfinite (result))
		return false;
	value = negative ? -result : result;
	return true;
}

void CTextEdit::startEditing ()
{
	editText = getText ();
	openingText = editText;
	open = true;
	selecting = false;
	selectAll ();
}

bool CTextEdit::openEditor ()
{
	auto* frame = getFrame ();
	if (!frame)
		return false;
	if (!open)
		startEditing ();
	if (frame->getFocusView () != this)
		frame->setFocusView (this);
	invalid ();
	return true;
}

void CTextEdit::closeEditor ()
{
	if (!open)
		return;
	open = false;
	selecting = false;
	if (auto* frame = getFrame ())
	{
		if (frame->getFocusView () == this)
			frame->setFocusView (nullptr);
	}
	editText.clear ();
	caret = anchor = 0;
	invalid ();
}

void CTextEdit::commitText (const UTF8String& text)
{
	const UTF8String newText (text); // text may be the edit buffer, which closing clears
	// The label may have taken a host value while the field was open: an
	// untouched field leaves that value alone.
	const bool changed = open ? newText != openingText : newText != getText ();
	closeEditor ();
	if (!changed || newText == getText ())
		return;
	// Decided before the gesture: text that changes nothing sends none.
	if (textCheck && !textCheck (this, newText))
		return;
	beginEdit ();
	setText (newText);
	valueChanged ();
	endEdit ();
	invalid ();
}

void CTextEdit::cancel ()
{
	closeEditor ();
}

void CTextEdit::selectAll ()
{
	anchor = 0;
	caret = editText.size ();
	invalid ();
}

void CTextEdit::moveCaret (std::size_t position, bool extend)
{
	caret = std::min (position, editText.size ());
	if (!extend)
		anchor = caret;
	invalid ();
}

bool CTextEdit::eraseSelection ()
{
	if (!hasSelection ())
		return false;
	const std::size_t start = getSelectionStart ();
	editText.erase (start, getSelectionEnd () - start);
	caret = anchor = start;
	invalid ();
	return true;
}

void CTextEdit::insertText (std::string_view utf8)
{
	eraseSelection ();
	editText.insert (caret, utf8);
	caret += utf8.size ();
	anchor = caret;
	invalid ();
}

CRect CTextEdit::textArea () const
{
	CRect r (getViewSize ());
	r.inset (textInset);
	return r;
}

CCoord CTextEdit::textStart (CDrawContext& context, const CRect& area) const
{
	context.setFont (getFont ());
	const CCoord width = context.getStringWidth (editText.c_str ());
	if (width <= area.getWidth ())
		return CDrawMethods::alignedLeft (area, width, horiTxtAlign);
	// Longer than the field: the start at the left edge, unless the caret
	// would then lie beyond the right edge.
	const CCoord beforeCaret = context.getStringWidth (editText.substr (0, caret).c_str ());
	return std::min (area.left, area.right - 2. - beforeCaret);
}

std::size_t CTextEdit::positionAt (const CPoint& where) const
{
	COffscreenContext measure (1, 1);
	const CRect area (textArea ());
	const CCoord x0 = textStart (measure, area);
	std::size_t best = 0;
	CCoord bestDistance = std::abs (where.x - x0);
	for (std::size_t pos = nextCharStart (editText, 0); pos <= editText.size (); pos = nextCharStart (editText, pos))
	{
		const CCoord d = std::abs (where.x - (x0 + measure.getStringWidth (editText.substr (0, pos).c_str ())));
		if (d < bestDistance)
		{
			bestDistance = d;
			best = pos;
		}
		if (pos == editText.size ())
			break;
	}
	return best;
}

CMouseEventResult CTextEdit::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	const auto now = std::chrono::steady_clock::now ();
	if (!open)
	{
		// The click that opens the field selects all of it.
		openEditor ();
		openingClickTime = now;
		openingClickPoint = where;
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}
	// The second click of a double click (reported as one, or following the
	// opening click closely at about the same place) keeps all selected.
	if (buttons.isDoubleClick () ||
	    (now - openingClickTime < kDoubleClickTime && std::abs (where.x - openingClickPoint.x) <= 4. &&
	     std::abs (where.y - openingClickPoint.y) <= 4.))
	{
		selectAll ();
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}
	moveCaret (positionAt (where), (buttons & kShift) != 0);
	selecting = true;
	return kMouseEventHandled;
}

CMouseEventResult CTextEdit::onMouseMoved (CPoint& where, const CButtonState& buttons)
{
	if (!open || !selecting || !(buttons & kLButton))
		return kMouseEventNotHandled;
	const std::size_t position = positionAt (where);
	if (position != caret)
		moveCaret (position, true);
	return kMouseEventHandled;
}

CMouseEventResult CTextEdit::onMouseUp (CPoint&, const CButtonState&)
{
	if (!selecting)
		return kMouseEventNotHandled;
	selecting = false;
	return kMouseEventHandled;
}

int32 CTextEdit::onKeyDown (VstKeyCode& keyCode)
{
	if (!open)
		return -1;
	const bool shift = (keyCode.modifier & MODIFIER_SHIFT) != 0;
	switch (keyCode.virt)
	{
		case VKEY_RETURN:
		case VKEY_ENTER:
			commitText (editText);
			return 1;
		case VKEY_ESCAPE:
			cancel ();
			return 1;
		case VKEY_LEFT:
			if (hasSelection () && !shift)
				moveCaret (getSelectionStart (), false);
			else
				moveCaret (previousCharStart (editText, caret), shift);
			return 1;
		case VKEY_RIGHT:
			if (hasSelection () && !shift)
				moveCaret (getSelectionEnd (), false);
			else
				moveCaret (nextCharStart (editText, caret), shift);
			return 1;
		case VKEY_HOME:
			moveCaret (0, shift);
			return 1;
		case VKEY_END:
			moveCaret (editText.size (), shift);
			return 1;
		case VKEY_BACK:
			if (!eraseSelection () && caret > 0)
			{
				auto start = previousCharStart (editText, caret);
				editText.erase (start, caret - start);
				caret = anchor = start;
				invalid ();
			}
			return 1;
		case VKEY_DELETE:
			if (!eraseSelection () && caret < editText.size ())
			{
				auto end = nextCharStart (editText, caret);
				editText.erase (caret, end - caret);
				invalid ();
			}
			return 1;
		case VKEY_SPACE:
			if (keyCode.character == 0)
				keyCode.character = ' ';
			break;
		case VKEY_NONE:
			break;
		default:
			return -1;
	}
	// Control (or the command key) with a character is a shortcut: Ctrl+A
	// selects all, the others are left to the host.
	if (keyCode.modifier & (MODIFIER_CONTROL | MODIFIER_COMMAND))
	{
		if (keyCode.character == 'a' || keyCode.character == 'A')
		{
			selectAll ();
			return 1;
		}
		return -1;
	}
	if (keyCode.character >= 0x20 && keyCode.character != 0x7F)
	{
		auto utf8 = encodeUTF8 (keyCode.character);
		if (!utf8.empty ())
		{
			insertText (utf8);
			return 1;
		}
	}
	return -1;
}

void CTextEdit::takeFocus ()
{
	if (!open)
	{
		startEditing ();
		invalid ();
	}
}

void CTextEdit::looseFocus ()
{
	// Losing the focus (a click elsewhere, the window deactivated) commits.
	if (open)
		commitText (editText);
}

bool CTextEdit::removed (CView* parent)
{
	// Leaving the frame closes the field without a commit.
	open = false;
	selecting = false;
	editText.clear ();
	caret = anchor = 0;
	return CTextLabel::removed (parent);
}

void CTextEdit::draw (CDrawContext* context)
{
	if (!open)
	{
		CTextLabel::draw (context);
		return;
	}
	drawBack (context);
	const CRect area (textArea ());
	const CCoord x0 = textStart (*context, area);
	auto xAt = [&] (std::size_t position) {
		return x0 + context->getStringWidth (editText.substr (0, position).c_str ());
	};
	context->saveGlobalState ();
	context->setClipRect (getViewSize ());
	// The height of the text line: from the font's ascent above the baseline
	// to its descent below, kept inside the field.
	CCoord ascent = 0.;
	CCoord descent = 0.;
	context->getFontMetrics (ascent, descent);
	const CCoord baseline = textBaseline (*context, area);
	const CRect line (area.left, std::max (area.top + 2., std::floor (baseline - ascent)), area.right,
	                  std::min (area.bottom - 2., std::ceil (baseline + descent)));
	if (hasSelection ())
	{
		// The selection: a highlight behind its characters, which turn white.
		const CCoord left = std::floor (xAt (getSelectionStart ()));
		const CCoord right = std::ceil (xAt (getSelectionEnd ())) + 1.;
		const CRect highlight (left, line.top, right, line.bottom);
		context->setDrawMode (kAliasing);
		context->setFillColor (kSelectionColor);
		context->drawRect (highlight, kDrawFilled);
		if (!editText.empty ())
		{
			context->setFontColor (fontColor);
			context->drawString (editText.c_str (), CPoint (x0, baseline), antialias);
			context->saveGlobalState ();
			context->setClipRect (highlight);
			context->setFontColor (kWhiteCColor);
			context->drawString (editText.c_str (), CPoint (x0, baseline), antialias);
			context->restoreGlobalState ();
		}
	}
	else
	{
		if (!editText.empty ())
		{
			context->setFontColor (fontColor);
			context->drawString (editText.c_str (), CPoint (x0, baseline), antialias);
		}
		// The caret: a line in the first whole pixel column after the
		// character it follows (before the first one at the start).
		const CCoord at = xAt (caret);
		const CCoord column = caret == 0 ? std::floor (at) - 1. : std::ceil (at);
		context->setDrawMode (kAliasing);
		context->setLineWidth (1.);
		context->setFrameColor (fontColor);
		context->drawLine (CPoint (column + 0.5, line.top), CPoint (column + 0.5, line.bottom));
	}
	context->restoreGlobalState ();
	// A thin outline shows that the field takes keys.
	context->setDrawMode (kAliasing);
	context->setLineWidth (1.);
	context->setFrameColor (fontColor);
	CRect outline (getViewSize ());
	outline.inset (0.5, 0.5);
	context->drawRect (outline, kDrawStroked);
	setDirty (false);
}

CView* CTextEdit::newCopy () const
{
	auto* copy = new CTextEdit (*this);
	copy->open = false;
	copy->selecting = false;
	copy->editText.clear ();
	copy->caret = copy->anchor = 0;
	return copy;
}

} // VSTGUI
