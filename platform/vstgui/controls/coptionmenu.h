#pragma once

// Option menu: a list of entries whose index is the value. Its range is
// always 0 .. entries - 1 (setMin and setMax are ignored). A click opens the
// list as a modal overlay inside the frame.

#include "vstgui/controls/cparamdisplay.h"

#include <vector>

namespace VSTGUI {

class CMenuItem : public CBaseObject
{
public:
	enum Flags
	{
		kNoFlags = 0,
		kDisabled = 1 << 0,
		kTitle = 1 << 1,
		kChecked = 1 << 3,
		kSeparator = 1 << 4,
	};

	explicit CMenuItem (const UTF8String& title, int32_t flags = kNoFlags) : title (title), flags (flags) {}

	void setTitle (const UTF8String& value) { title = value; }
	const UTF8String& getTitle () const { return title; }
	void setEnabled (bool state) { setFlag (kDisabled, !state); }
	bool isEnabled () const { return !(flags & kDisabled); }
	void setChecked (bool state) { setFlag (kChecked, state); }
	bool isChecked () const { return (flags & kChecked) != 0; }
	bool isSeparator () const { return (flags & kSeparator) != 0; }
	bool isTitle () const { return (flags & kTitle) != 0; }

private:
	void setFlag (int32_t flag, bool state) { flags = state ? (flags | flag) : (flags & ~flag); }

	UTF8String title;
	int32_t flags;
};

class COptionMenu : public CParamDisplay
{
public:
	COptionMenu ();
	COptionMenu (const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background = nullptr,
	             CBitmap* bgWhenClick = nullptr, int32_t style = 0);
	COptionMenu (const COptionMenu& other);
	~COptionMenu () override;

	// Takes over the caller's reference. index -1 appends.
	CMenuItem* addEntry (CMenuItem* item, int32_t index = -1);
	CMenuItem* addEntry (const UTF8String& title, int32_t index = -1,
	                     int32_t itemFlags = CMenuItem::kNoFlags);
	CMenuItem* addSeparator (int32_t index = -1);
	bool removeEntry (int32_t index);
	bool removeAllEntry ();
	int32_t getNbEntries () const { return static_cast<int32_t> (items.size ()); }
	CMenuItem* getEntry (int32_t index) const;
	int32_t getCurrentIndex () const { return currentIndex; }
	CMenuItem* getCurrent () const { return getEntry (currentIndex); }
	bool setCurrent (int32_t index);

	// Rounds to the nearest index; ignored when that entry does not exist.
	void setValue (float val) override;
	void setMin (float) override {}
	float getMin () const override { return 0.f; }
	void setMax (float) override {}
	float getMax () const override;

	// The user's choice of entry index: beginEdit, setValue, valueChanged,
	// invalid, endEdit. Nothing for an index that does not exist.
	void selectEntry (int32_t index);

	// Opens the list over the frame; false when the menu is not attached or
	// has no entries.
	bool popup ();
	bool isPopupOpen () const { return popupView != nullptr; }
	void closePopup ();

	void draw (CDrawContext* context) override;
	CMouseEventResult onMouseDown (CPoint& where, const CButtonState& buttons) override;
	bool removed (CView* parent) override;
	CView* newCopy () const override;

	// Height of one row of the open list.
	static constexpr CCoord kPopupRowHeight = 18.;

private:
	friend class COptionMenuPopup;
	void popupClosed ();

	std::vector<CMenuItem*> items; // one reference each
	int32_t currentIndex {-1};
	CBitmap* bgWhenClick {nullptr};
	CView* popupView {nullptr};
};

} // VSTGUI
