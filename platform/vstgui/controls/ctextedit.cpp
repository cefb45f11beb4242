#include "vstgui/controls/ctextedit.h"

#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"

#include <algorithm>
#include <charconv>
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
	if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
		return out;
	if (cp < 0x80)
		out += static_cast<char> (cp);
	else if (cp < 0x800)
	{
		out += static_cast<char> (0xC0 | (cp >> 6));
		out += static_cast<char> (0x80 | (cp & 0x3F));
	}
	else if (cp < 0x10000)
	{
		out += static_cast<char> (0xE0 | (cp >> 12));
		out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (cp & 0x3F));
	}
	else
	{
		out += static_cast<char> (0xF0 | (cp >> 18));
		out += static_cast<char> (0x80 | ((cp >> 12) & 0x3F));
		out += static_cast<char> (0x80 | ((cp >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (cp & 0x3F));
	}
	return out;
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

bool CTextEdit::openEditor ()
{
	auto* frame = getFrame ();
	if (!frame)
		return false;
	if (!open)
	{
		editText = getText ();
		caret = editText.size ();
		open = true;
	}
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
	if (auto* frame = getFrame ())
	{
		if (frame->getFocusView () == this)
			frame->setFocusView (nullptr);
	}
	editText.clear ();
	caret = 0;
	invalid ();
}

void CTextEdit::commitText (const UTF8String& text)
{
	const UTF8String newText (text); // text may be the edit buffer, which closing clears
	closeEditor ();
	if (newText == getText ())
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

void CTextEdit::insertText (std::string_view utf8)
{
	editText.insert (caret, utf8);
	caret += utf8.size ();
	invalid ();
}

CMouseEventResult CTextEdit::onMouseDown (CPoint& where, const CButtonState& buttons)
{
	if (!(buttons & kLButton))
		return kMouseEventNotHandled;
	if (!open)
	{
		openEditor ();
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}
	// Place the caret at the character boundary nearest to the click.
	COffscreenContext measure (1, 1);
	measure.setFont (getFont ());
	CRect r (getViewSize ());
	r.inset (textInset);
	const CCoord x0 = CDrawMethods::alignedLeft (r, measure.getStringWidth (editText.c_str ()), horiTxtAlign);
	std::size_t best = 0;
	CCoord bestDistance = std::abs (where.x - x0);
	for (std::size_t pos = nextCharStart (editText, 0); pos <= editText.size ();
	     pos = nextCharStart (editText, pos))
	{
		const CCoord w = measure.getStringWidth (editText.substr (0, pos).c_str ());
		const CCoord d = std::abs (where.x - (x0 + w));
		if (d < bestDistance)
		{
			bestDistance = d;
			best = pos;
		}
		if (pos == editText.size ())
			break;
	}
	caret = best;
	invalid ();
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

int32 CTextEdit::onKeyDown (VstKeyCode& keyCode)
{
	if (!open)
		return -1;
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
			caret = previousCharStart (editText, caret);
			invalid ();
			return 1;
		case VKEY_RIGHT:
			caret = nextCharStart (editText, caret);
			invalid ();
			return 1;
		case VKEY_HOME:
			caret = 0;
			invalid ();
			return 1;
		case VKEY_END:
			caret = editText.size ();
			invalid ();
			return 1;
		case VKEY_BACK:
			if (caret > 0)
			{
				auto start = previousCharStart (editText, caret);
				editText.erase (start, caret - start);
				caret = start;
				invalid ();
			}
			return 1;
		case VKEY_DELETE:
			if (caret < editText.size ())
			{
				auto end = nextCharStart (editText, caret);
				editText.erase (caret, end - caret);
				invalid ();
			}
			return 1;
		case VKEY_NONE:
			break;
		default:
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
		editText = getText ();
		caret = editText.size ();
		open = true;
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
	editText.clear ();
	caret = 0;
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
	CRect r (getViewSize ());
	r.inset (textInset);
	context->setFont (getFont ());
	const CCoord before = context->getStringWidth (editText.substr (0, caret).c_str ());
	const CCoord x0 = CDrawMethods::alignedLeft (r, context->getStringWidth (editText.c_str ()), horiTxtAlign);
	if (!editText.empty ())
	{
		context->setFontColor (fontColor);
		context->drawString (editText.c_str (), r, horiTxtAlign, antialias);
	}
	// A thin outline shows that the field takes keys, and a caret line.
	context->setDrawMode (kAliasing);
	context->setLineWidth (1.);
	context->setFrameColor (fontColor);
	CRect outline (getViewSize ());
	outline.inset (0.5, 0.5);
	context->drawRect (outline, kDrawStroked);
	const CCoord caretX = std::floor (x0 + before) + 0.5;
	context->drawLine (CPoint (caretX, r.top + 2.), CPoint (caretX, r.bottom - 2.));
	setDirty (false);
}

CView* CTextEdit::newCopy () const
{
	auto* copy = new CTextEdit (*this);
	copy->open = false;
	copy->editText.clear ();
	copy->caret = 0;
	return copy;
}

} // VSTGUI
