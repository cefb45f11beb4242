/*
 * COptionMenu keeps a vector of counted CMenuItem entries and an index into it that is also the
 * control's value, so the value runs from 0 to entries − 1. A click calls popup, which places a
 * COptionMenuPopup below the menu (or above it, or pinned inside the frame's content) and hands it
 * to the frame as the modal view. The popup remembers the menu. The menu's popupView only marks
 * the open list and holds no reference. A choice in the list runs closePopup and then selectEntry,
 * which wraps setValue and valueChanged in beginEdit and endEdit.
 */
#include "vstgui/controls/coptionmenu.h"

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"
#include "vstgui/cframe.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

//------------------------------------------------------------------------
// The open list: a modal view of the frame, in the frame's content
// coordinates. A press on an entry chooses it; a press elsewhere, Escape, or
// a loss of the window's focus (the frame closes it then) closes the list
// with no change. While it is open the frame's window has the keyboard.
class COptionMenuPopup : public CView
{
public:
	// The menu is remembered so it stays alive while the frame holds the popup. The highlight
	// starts on the current entry, or -1 when there is none.
	COptionMenuPopup (const CRect& size, COptionMenu* menu) : CView (size), menu (menu)
	{
		menu->remember ();
		highlighted = menu->getCurrentIndex ();
	}
	~COptionMenuPopup () override
	{
		// closePopup clears popupView before the frame drops the popup, so this call is skipped
		// then. When the frame removes the list on its own, popupView still points here and
		// popupClosed resets it.
		if (menu->popupView == this)
			menu->popupClosed ();
		// Balances the remember in the constructor; it comes last because the check above still
		// reads the menu.
		menu->forget ();
	}

	// The row comes from the vertical offset divided by kPopupRowHeight. For example, where.y =
	// size.top + 40 gives row 2 (40 / 18 ≈ 2.2). Points outside the list, or rows past the last
	// entry, give -1.
	int32_t rowAt (const CPoint& where) const
	{
		if (!size.pointInside (where))
			return -1;
		auto row = static_cast<int32_t> ((where.y - size.top) / COptionMenu::kPopupRowHeight);
		return row < menu->getNbEntries () ? row : -1;
	}

	bool selectable (int32_t row) const
	{
		// getEntry returns null for -1 and for any index past the end, so those rows are never
		// selectable.
		auto* item = menu->getEntry (row);
		return item && item->isEnabled () && !item->isSeparator () && !item->isTitle ();
	}

	void choose (int32_t row)
	{
		// closePopup can make the frame release this view, possibly its last reference. Holding
		// one here keeps this object and its menu pointer usable until choose returns.
		SharedPointer<CView> keep (this);
		// The list closes first, so popupView is already null when selectEntry redraws and
		// notifies. A row of -1 (a press outside, or Escape) only closes.
		menu->closePopup ();
		if (row >= 0 && selectable (row))
			menu->selectEntry (row);
	}

	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override
	{
		// A press with neither the left nor the right button is swallowed and the list stays open.
		if (!(buttons & (kLButton | kRButton)))
			return kMouseEventHandled;
		choose (rowAt (where));
		return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
	}

	CMouseEventResult onMouseMoved (CPoint& where, const CButtonState&) override
	{
		int32_t row = rowAt (where);
		// The highlight follows the pointer only onto selectable rows; passing over a separator or
		// a disabled entry keeps the previous highlight.
		if (row >= 0 && row != highlighted && selectable (row))
		{
			highlighted = row;
			invalid ();
		}
		return kMouseEventHandled;
	}

	CMouseEventResult onMouseUp (CPoint&, const CButtonState&) override { return kMouseEventHandled; }

	int32 onKeyDown (VstKeyCode& key) override
	{
		const int32_t n = menu->getNbEntries ();
		// Walks at most n rows in direction dir, wrapping around, and stops at the first
		// selectable one. With no highlight, down starts at row 0 and up at the last row. Example:
		// n = 4 and highlighted = 3 going down gives (3 + 1 + 4) % 4 = 0. If no row is selectable,
		// the highlight is unchanged.
		auto step = [&] (int32_t dir) {
			int32_t row = highlighted;
			for (int32_t i = 0; i < n; ++i)
			{
				row = row < 0 ? (dir > 0 ? 0 : n - 1) : (row + dir + n) % n;
				if (selectable (row))
				{
					highlighted = row;
					invalid ();
					return;
				}
			}
		};
		switch (key.virt)
		{
			case VKEY_UP:
				step (-1);
				return 1;
			case VKEY_DOWN:
				step (1);
				return 1;
			case VKEY_RETURN:
			case VKEY_ENTER:
				// With no highlight, or a highlighted row that is not selectable, this only closes
				// the list.
				choose (highlighted);
				return 1;
			case VKEY_ESCAPE:
				choose (-1);
				return 1;
			default:
				return 1; // the list is modal: keys go nowhere else
		}
	}

	void draw (CDrawContext* context) override
	{
		context->setDrawMode (kAliasing);
		context->setLineWidth (1.);
		context->setFillColor (CColor (40, 40, 40, 255));
		context->setFrameColor (CColor (160, 160, 160, 255));
		context->drawRect (size, kDrawFilledAndStroked);
		context->setFont (menu->getFont ());
		// Rows follow the same kPopupRowHeight grid that rowAt uses. Separators draw as a
		// mid-height line and never show the highlight; disabled entries draw in grey.
		for (int32_t i = 0; i < menu->getNbEntries (); ++i)
		{
			CRect row (size.left, size.top + i * COptionMenu::kPopupRowHeight, size.right,
			           size.top + (i + 1) * COptionMenu::kPopupRowHeight);
			auto* item = menu->getEntry (i);
			if (item->isSeparator ())
			{
				context->setFrameColor (CColor (100, 100, 100, 255));
				context->drawLine (CPoint (row.left + 4, row.top + row.getHeight () / 2),
				                   CPoint (row.right - 4, row.top + row.getHeight () / 2));
				continue;
			}
			if (i == highlighted)
			{
				context->setFillColor (CColor (70, 110, 170, 255));
				context->drawRect (row, kDrawFilled);
			}
			context->setFontColor (item->isEnabled () ? kWhiteCColor : kGreyCColor);
			CRect text (row);
			text.inset (6, 0);
			context->drawString (item->getTitle ().c_str (), text, kLeftText, true);
		}
		setDirty (false);
	}

private:
	COptionMenu* menu;
	int32_t highlighted {-1};
};

//------------------------------------------------------------------------
COptionMenu::COptionMenu () : COptionMenu (CRect (0, 0, 0, 0), nullptr, -1)
{
}

COptionMenu::COptionMenu (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                          CBitmap* bgWhenClick, int32_t style)
: CParamDisplay (size, listener, tag, background, style)
{
	if (bgWhenClick)
	{
		bgWhenClick->remember ();
		this->bgWhenClick = bgWhenClick;
	}
	// value starts at 0 while currentIndex is -1, so getCurrent is null and no title is drawn
	// until setCurrent or setValue picks an entry.
	value = 0.f;
}

COptionMenu::COptionMenu (const COptionMenu& other)
: CParamDisplay (other)
, currentIndex (other.currentIndex)
{
	// Entries are copied one by one, so the copy owns its own items. popupView keeps its null
	// initializer, so a copy never starts with an open list.
	for (auto* item : other.items)
		items.push_back (new CMenuItem (*item));
	if (other.bgWhenClick)
	{
		bgWhenClick = other.bgWhenClick;
		bgWhenClick->remember ();
	}
}

COptionMenu::~COptionMenu ()
{
	for (auto* item : items)
		item->forget ();
	if (bgWhenClick)
		bgWhenClick->forget ();
}

CMenuItem* COptionMenu::addEntry (CMenuItem* item, int32_t index)
{
	if (!item)
		return nullptr;
	// Any index outside 0 .. count − 1 appends, including an index equal to the count.
	if (index < 0 || index >= getNbEntries ())
		items.push_back (item);
	else
		items.insert (items.begin () + index, item);
	return item;
}

CMenuItem* COptionMenu::addEntry (const UTF8String& title, int32_t index, int32_t itemFlags)
{
	return addEntry (new CMenuItem (title, itemFlags), index);
}

CMenuItem* COptionMenu::addSeparator (int32_t index)
{
	return addEntry (new CMenuItem ("", CMenuItem::kSeparator), index);
}

bool COptionMenu::removeEntry (int32_t index)
{
	if (index < 0 || index >= getNbEntries ())
		return false;
	items[static_cast<std::size_t> (index)]->forget ();
	items.erase (items.begin () + index);
	// currentIndex is clamped to the new last entry; removing the only entry leaves -1.
	if (currentIndex >= getNbEntries ())
		currentIndex = getNbEntries () - 1;
	return true;
}

bool COptionMenu::removeAllEntry ()
{
	// The open list reads entries through getEntry while it draws and handles keys, so it is
	// closed before they go.
	closePopup ();
	for (auto* item : items)
		item->forget ();
	items.clear ();
	currentIndex = -1;
	return true;
}

CMenuItem* COptionMenu::getEntry (int32_t index) const
{
	if (index < 0 || index >= getNbEntries ())
		return nullptr;
	return items[static_cast<std::size_t> (index)];
}

bool COptionMenu::setCurrent (int32_t index)
{
	if (index < 0 || index >= getNbEntries ())
		return false;
	// Index and value are set together so they stay in step. No listener is told; selectEntry does
	// that.
	currentIndex = index;
	value = static_cast<float> (index);
	setDirty ();
	return true;
}

float COptionMenu::getMax () const
{
	// Never below 0, so an empty menu has the range 0 .. 0.
	return static_cast<float> (std::max (getNbEntries () - 1, 0));
}

void COptionMenu::setValue (float val)
{
	if (!std::isfinite (val))
		return;
	// Rounds half up: 1.5 gives 2, 1.49 gives 1, -0.4 gives 0, and -0.6 gives -1, which is
	// rejected. A rejected or non-finite value leaves both index and value untouched.
	const double rounded = std::floor (static_cast<double> (val) + 0.5);
	if (rounded < 0. || rounded >= getNbEntries ())
		return;
	setCurrent (static_cast<int32_t> (rounded));
}

void COptionMenu::selectEntry (int32_t index)
{
	if (index < 0 || index >= getNbEntries ())
		return;
	beginEdit ();
	setValue (static_cast<float> (index));
	valueChanged ();
	invalid ();
	endEdit ();
}

bool COptionMenu::popup ()
{
	auto* frame = getFrame ();
	// A menu that is already open refuses a second popup.
	if (!frame || items.empty () || popupView)
		return false;
	CPoint topLeft (size.left, size.bottom);
	localToFrame (topLeft);
	// The list is at least 120 wide, even under a narrower menu.
	const CCoord width = std::max (size.getWidth (), CCoord (120.));
	const CCoord height = kPopupRowHeight * getNbEntries ();
	// Content height of the frame (its size before the frame's scaling).
	const auto& t = frame->getTransform ();
	// Dividing the frame's view height by its vertical scale m22 gives the unscaled content
	// height; a zero scale counts as 1. For example, 600 at scale 2 gives 300.
	const CCoord contentHeight = frame->getViewSize ().getHeight () / (t.m22 != 0. ? t.m22 : 1.);
	// If the list would spill below the content, it opens above the menu when that fits, else it
	// is pinned to the content bottom but never above 0. Example: content 300, list 90, menu
	// bottom 250 and top 60: 340 > 300 and 60 − 90 < 0, so the top becomes 210.
	if (topLeft.y + height > contentHeight)
	{
		CPoint above (size.left, size.top);
		localToFrame (above);
		if (above.y - height >= 0.)
			topLeft.y = above.y - height;
		else
			topLeft.y = std::max (CCoord (0.), contentHeight - height);
	}
	auto* view = new COptionMenuPopup (CRect (topLeft.x, topLeft.y, topLeft.x + width, topLeft.y + height), this);
	// If the frame refuses the view, dropping the only reference destroys the popup. Its
	// destructor forgets the menu, and popupClosed is not called because popupView is still null.
	if (!frame->setModalView (view))
	{
		view->forget ();
		return false;
	}
	popupView = view;
	view->forget (); // the frame holds it now
	invalid ();
	return true;
}

void COptionMenu::closePopup ()
{
	if (!popupView)
		return;
	// popupView is cleared before the frame releases the view, so the popup's destructor sees it
	// is no longer current. The frame falls back to the menu's own when the popup is detached, and
	// the modal view is cleared only if it is still this popup.
	CView* view = popupView;
	popupView = nullptr;
	if (auto* frame = view->getFrame () ? view->getFrame () : getFrame ())
	{
		if (frame->getModalView () == view)
			frame->setModalView (nullptr);
	}
	invalid ();
}

void COptionMenu::popupClosed ()
{
	// The frame closed the list (the focus went away): the menu shows its
	// closed look again.
	popupView = nullptr;
	invalid ();
}

bool COptionMenu::removed (CView* parent)
{
	// The list lives in the frame and points back at this menu, so it is closed before the menu
	// leaves.
	closePopup ();
	return CParamDisplay::removed (parent);
}

CMouseEventResult COptionMenu::onMouseDown (CPoint& /*where*/, const CButtonState& buttons)
{
	// Left, right or kApple presses open the list; any other press is left unhandled so it can go
	// elsewhere.
	if (!(buttons & (kLButton | kRButton | kApple)))
		return kMouseEventNotHandled;
	popup ();
	return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::draw (CDrawContext* context)
{
	// The pressed bitmap is used only while the list is open; otherwise drawBack falls back to the
	// normal background.
	drawBack (context, (popupView && bgWhenClick) ? bgWhenClick : nullptr);
	if (auto* item = getCurrent ())
	{
		CRect r (size);
		r.inset (textInset);
		drawPlatformText (context, item->getTitle (), r);
	}
	setDirty (false);
}

CView* COptionMenu::newCopy () const
{
	return new COptionMenu (*this);
}

} // VSTGUI
