/*
 * A Direct2D, DirectWrite and WIC backend. Each image is a premultiplied BGRA WIC bitmap with a
 * Direct2D render target made on first use. D2DDrawDevice draws into one image through paint(),
 * which opens a drawing pass that stays open until settle() ends it; every pixel read, copy,
 * encode and upload settles first. Drawing one image into another uploads it as tiles that the
 * target keeps per source serial and version, and LiveImages lets targets drop the uploads of
 * destroyed images. Fonts resolve through FontCache, with line metrics taken from the font's hhea
 * table. The factories and caches live for the whole process.
 */
#include "vstgui/platform/win32/d2dgraphics.h"

#include "vstgui/parse_util.h"
#include "vstgui/platform/platformsupport.h"
#include "vstgui/platform/win32/win32common.h"

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

// In windowscodecs.dll; mingw's header leaves it out. It makes the imaging
// factory without COM activation.
extern "C" HRESULT WINAPI WICCreateImagingFactory_Proxy (UINT sdkVersion, IWICImagingFactory** factory);

namespace VSTGUI {
namespace {

using Win32::ComPtr;

//------------------------------------------------------------------------
// Factories
//------------------------------------------------------------------------
struct Factories
{
	// Each factory is null when its creation failed, and every user checks it. fonts is only
	// requested once dwrite exists.
	ComPtr<ID2D1Factory> d2d;
	ComPtr<IDWriteFactory> dwrite;
	ComPtr<IWICImagingFactory> wic;
	ComPtr<IDWriteFontCollection> fonts;
};

// Made on first use and kept for the life of the process: releasing them
// from a module's unload (inside the loader's lock) could call into DLLs
// that are being unloaded themselves.
const Factories& factories ()
{
	// The lambda runs once, on first use; C++ makes that initialization thread-safe. The creation
	// results are not checked, so a failed factory simply stays null.
	static const Factories* instance = [] {
		auto* f = new Factories;
		D2D1CreateFactory (D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof (ID2D1Factory), nullptr, f->d2d.putVoid ());
		DWriteCreateFactory (DWRITE_FACTORY_TYPE_SHARED, __uuidof (IDWriteFactory),
		                     reinterpret_cast<IUnknown**> (f->dwrite.put ()));
		WICCreateImagingFactory_Proxy (WINCODEC_SDK_VERSION, f->wic.put ());
		if (f->dwrite)
			f->dwrite->GetSystemFontCollection (f->fonts.put (), FALSE);
		return f;
	}();
	return *instance;
}

// WIC finds its codecs through COM: COM is started on the calling thread
// for the scope when the host has not done so.
class ComScope
{
public:
	// CoInitializeEx answers S_FALSE when COM is already started on this thread with the same
	// model, and SUCCEEDED counts that too, so each counted start is balanced by one
	// CoUninitialize. A thread started with another model fails the call, and nothing is undone.
	ComScope () : result (CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
	~ComScope ()
	{
		if (SUCCEEDED (result))
			CoUninitialize ();
	}
	// Not copyable, so CoUninitialize runs exactly once per successful start.
	ComScope (const ComScope&) = delete;
	ComScope& operator= (const ComScope&) = delete;

private:
	HRESULT result;
};

//------------------------------------------------------------------------
// Images alive, so that render targets can drop the uploads of images gone.
struct LiveImages
{
	std::mutex mutex;
	// serials holds the images that are alive. next starts at 1, so serial 0 is never handed out.
	std::unordered_set<uint64> serials;
	uint64 next {1};
	// deaths is read without the mutex, so a render target can cheaply check whether any image has
	// died since its last look.
	std::atomic<uint64> deaths {0};

	uint64 add ()
	{
		std::lock_guard<std::mutex> lock (mutex);
		serials.insert (next);
		return next++;
	}
	void remove (uint64 serial)
	{
		std::lock_guard<std::mutex> lock (mutex);
		serials.erase (serial);
		++deaths;
	}
	bool alive (uint64 serial)
	{
		std::lock_guard<std::mutex> lock (mutex);
		return serials.count (serial) != 0;
	}
};

LiveImages& liveImages ()
{
	// Never deleted, for the same reason as the factories.
	static LiveImages* images = new LiveImages; // see factories ()
	return *images;
}

D2D1_RECT_F rectF (const CRect& r)
{
	return D2D1::RectF (static_cast<FLOAT> (r.left), static_cast<FLOAT> (r.top), static_cast<FLOAT> (r.right),
	                    static_cast<FLOAT> (r.bottom));
}

D2D1_POINT_2F pointF (const CPoint& p)
{
	return D2D1::Point2F (static_cast<FLOAT> (p.x), static_cast<FLOAT> (p.y));
}

D2D1_COLOR_F colorF (const DeviceColor& c)
{
	return D2D1::ColorF (static_cast<FLOAT> (c.red), static_cast<FLOAT> (c.green), static_cast<FLOAT> (c.blue),
	                     static_cast<FLOAT> (c.alpha));
}

// Direct2D multiplies row vectors, so its _12 and _21 slots take the swapped coefficients. For
// example, m12 = 1 (x' = x + y) lands in _21, which is the slot that adds y into x'.
D2D1_MATRIX_3X2_F matrixF (const CGraphicsTransform& t)
{
	// x' = m11 x + m12 y + dx, y' = m21 x + m22 y + dy
	return D2D1::Matrix3x2F (static_cast<FLOAT> (t.m11), static_cast<FLOAT> (t.m21), static_cast<FLOAT> (t.m12),
	                         static_cast<FLOAT> (t.m22), static_cast<FLOAT> (t.dx), static_cast<FLOAT> (t.dy));
}

//------------------------------------------------------------------------
// Fonts
//------------------------------------------------------------------------
bool systemHasFamily (const std::wstring& family)
{
	const auto& fonts = factories ().fonts;
	UINT32 index = 0;
	BOOL exists = FALSE;
	// A successful FindFamilyName is not enough on its own; exists must also be true.
	return fonts && !family.empty () && SUCCEEDED (fonts->FindFamilyName (family.c_str (), &index, &exists)) &&
	       exists;
}

std::wstring familyName (IDWriteFontFamily* family)
{
	ComPtr<IDWriteLocalizedStrings> names;
	// Prefers the en-us name, otherwise the first one. The buffer holds length + 1 characters for
	// the terminator, which resize then drops.
	if (FAILED (family->GetFamilyNames (names.put ())) || names->GetCount () == 0)
		return {};
	UINT32 index = 0;
	BOOL exists = FALSE;
	if (FAILED (names->FindLocaleName (L"en-us", &index, &exists)) || !exists)
		index = 0;
	UINT32 length = 0;
	if (FAILED (names->GetStringLength (index, &length)))
		return {};
	std::wstring name (length + 1, L'\0');
	if (FAILED (names->GetString (index, name.data (), length + 1)))
		return {};
	name.resize (length);
	return name;
}

// The system's first family with "Sans" in its name, else its first one.
std::wstring anySystemFamily ()
{
	// Empty when there is no font collection or no family has a readable name.
	const auto& fonts = factories ().fonts;
	if (!fonts)
		return {};
	std::wstring first;
	const UINT32 count = fonts->GetFontFamilyCount ();
	for (UINT32 i = 0; i < count; ++i)
	{
		ComPtr<IDWriteFontFamily> family;
		if (FAILED (fonts->GetFontFamily (i, family.put ())))
			continue;
		std::wstring name = familyName (family.get ());
		if (name.empty ())
			continue;
		if (first.empty ())
			first = name;
		std::wstring lower (name);
		// The names are lowercased, so "Sans" and "SANS" match alike.
		for (auto& c : lower)
			c = static_cast<wchar_t> (towlower (c));
		if (lower.find (L"sans") != std::wstring::npos)
			return name;
	}
	return first;
}

// ascent and descent stay 0 when lineMetrics cannot read the font.
struct FontFace
{
	ComPtr<IDWriteTextFormat> format;
	double ascent {0.};
	double descent {0.};
};

// Ascent and descent as the font's horizontal header gives them, rounded
// up to whole pixels at the font's size: the same numbers the cairo back end
// has from FreeType, so that a line of text is placed on the same row
// whatever draws it. Fonts without that header take DirectWrite's metrics.
void lineMetrics (IDWriteFont* font, double size, FontFace& face)
{
	DWRITE_FONT_METRICS metrics {};
	font->GetMetrics (&metrics);
	// A zero units-per-em value would divide by zero, so the metrics stay 0.
	if (metrics.designUnitsPerEm == 0)
		return;
	double ascender = metrics.ascent;
	double descender = metrics.descent;
	ComPtr<IDWriteFontFace> fontFace;
	const void* table = nullptr;
	UINT32 tableSize = 0;
	void* context = nullptr;
	BOOL exists = FALSE;
	if (SUCCEEDED (font->CreateFontFace (fontFace.put ())) &&
	    SUCCEEDED (fontFace->TryGetFontTable (DWRITE_MAKE_OPENTYPE_TAG ('h', 'h', 'e', 'a'), &table, &tableSize,
	                                          &context, &exists)))
	{
		// The hhea ascender and descender are big-endian signed 16-bit values at bytes 4 and 6;
		// the 8-byte minimum ensures both can be read. The descender is stored negative and is
		// negated into a depth.
		if (exists && table && tableSize >= 8)
		{
			const auto* bytes = static_cast<const unsigned char*> (table);
			const auto read16 = [&] (int at) { return static_cast<int16_t> ((bytes[at] << 8) | bytes[at + 1]); };
			ascender = read16 (4);
			descender = -read16 (6);
		}
		// Released whenever TryGetFontTable succeeded, even when the table did not exist.
		fontFace->ReleaseFontTable (context);
	}
	// in 1/64 pixels first, as FreeType scales them
	const auto pixels = [&] (double units) {
		// Example: at size 12, with 2048 units per em and an ascender of 1900, 12 * 64 * 1900 /
		// 2048 = 712.5. That rounds to 713, 713 / 64 = 11.14, and ceil gives 12 pixels.
		return std::ceil (std::round (size * 64. * units / metrics.designUnitsPerEm) / 64.);
	};
	face.ascent = pixels (ascender);
	face.descent = pixels (descender);
}

class FontCache
{
public:
	std::wstring resolve (const std::string& family)
	{
		std::lock_guard<std::mutex> lock (mutex);
		return resolveLocked (family);
	}

	// The text format and metrics of a font; false when DirectWrite has none.
	bool get (const CFontDesc& font, FontFace& face)
	{
		std::lock_guard<std::mutex> lock (mutex);
		// Only bold and italic select a face, so fonts that differ in other style bits share one
		// entry.
		const int32 style = font.getStyle () & (kBoldFace | kItalicFace);
		auto key = std::make_tuple (font.getName (), font.getSize (), style);
		auto it = faces.find (key);
		if (it != faces.end ())
		{
			face = it->second;
			return true;
		}
		// When the cache is full, all 64 entries are dropped together and rebuilt on later
		// lookups.
		if (faces.size () >= kMaxFaces)
			faces.clear ();
		// Uses the locked variant because mutex is already held here; std::mutex is not recursive,
		// so calling resolve would deadlock.
		const std::wstring family = resolveLocked (font.getName ());
		const auto& f = factories ();
		// A failure is not cached, so the next call tries again.
		if (family.empty () || !f.dwrite)
			return false;
		const DWRITE_FONT_WEIGHT weight = (style & kBoldFace) ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL;
		const DWRITE_FONT_STYLE slant = (style & kItalicFace) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
		FontFace made;
		if (FAILED (f.dwrite->CreateTextFormat (family.c_str (), nullptr, weight, slant, DWRITE_FONT_STRETCH_NORMAL,
		                                        static_cast<FLOAT> (font.getSize ()), L"en-us", made.format.put ())))
			return false;
		// Together with the very large layout box, this keeps every layout on one line.
		made.format->SetWordWrapping (DWRITE_WORD_WRAPPING_NO_WRAP);
		UINT32 index = 0;
		BOOL exists = FALSE;
		ComPtr<IDWriteFontFamily> fontFamily;
		ComPtr<IDWriteFont> matching;
		// A non-empty family implies fonts exists, because both resolution routes need it. When no
		// matching font is found, the face is still cached and answered, with zero ascent and
		// descent.
		if (SUCCEEDED (f.fonts->FindFamilyName (family.c_str (), &index, &exists)) && exists &&
		    SUCCEEDED (f.fonts->GetFontFamily (index, fontFamily.put ())) &&
		    SUCCEEDED (fontFamily->GetFirstMatchingFont (weight, DWRITE_FONT_STRETCH_NORMAL, slant, matching.put ())))
			lineMetrics (matching.get (), font.getSize (), made);
		faces.emplace (key, made);
		face = made;
		return true;
	}

private:
	static constexpr std::size_t kMaxFaces = 64;

	std::wstring resolveLocked (const std::string& family)
	{
		// Every requested name is cached with its result, including an empty one.
		auto it = families.find (family);
		if (it != families.end ())
			return it->second;
		std::wstring chosen;
		// The first fallback candidate that converts to wide text and is installed wins. When none
		// qualifies, any system family is used.
		for (const auto& candidate : getFontFamilyFallbacks (family))
		{
			std::wstring wide;
			if (Win32::widen (candidate, wide) && systemHasFamily (wide))
			{
				chosen = wide;
				break;
			}
		}
		if (chosen.empty ())
			chosen = anySystemFamily ();
		families.emplace (family, chosen);
		return chosen;
	}

	std::mutex mutex;
	std::map<std::string, std::wstring> families;
	std::map<std::tuple<std::string, double, int32>, FontFace> faces;
};

FontCache& fontCache ()
{
	// Never deleted, like the factories.
	static FontCache* cache = new FontCache; // see factories ()
	return *cache;
}

// A one-line layout of text in font; null when it cannot be made.
ComPtr<IDWriteTextLayout> makeLayout (const CFontDesc& font, UTF8StringPtr text, FontFace& face)
{
	std::wstring wide;
	const auto& dwrite = factories ().dwrite;
	// Fails for null text, a missing factory, a font without a face, or text that cannot be
	// converted. face is filled in along the way, and drawString relies on that.
	if (!text || !dwrite || !fontCache ().get (font, face) || !Win32::widen (text, wide))
		return {};
	ComPtr<IDWriteTextLayout> layout;
	// Advances in whole pixels, as GDI and cairo's hinted metrics have them.
	if (FAILED (dwrite->CreateGdiCompatibleTextLayout (wide.c_str (), static_cast<UINT32> (wide.size ()),
	                                                   face.format.get (), 100000.f, 100000.f, 1.f, nullptr, FALSE,
	                                                   layout.put ())))
		return {};
	return layout;
}

//------------------------------------------------------------------------
// Image
//------------------------------------------------------------------------
class D2DImage;

// What one image's Direct2D render target holds: the target, whether a
// drawing pass is open on it, and the bitmaps uploaded for source images.
struct RenderTarget
{
	// The state of one source image as uploaded to this target. version and tileSize record what
	// the tiles were made from. The tiles are stored row by row and stay null until first needed.
	struct Upload
	{
		uint64 version {0};
		int32 tileSize {0};
		int32 columns {0};
		int32 rows {0};
		std::vector<ComPtr<ID2D1Bitmap>> tiles;
	};

	ComPtr<ID2D1RenderTarget> target;
	ComPtr<ID2D1SolidColorBrush> brush;
	// Replaced from the device's limit in getRenderTarget.
	int32 tileSize {4096};
	// True between BeginDraw and EndDraw.
	bool drawing {false};
	// Keyed by source image serial.
	std::unordered_map<uint64, Upload> uploads;
	uint64 deathsSeen {0};

	// Drops the uploads of images that are gone.
	void prune ()
	{
		// The scan runs only when images have died since the last check. It then erases every
		// upload whose serial is no longer alive. A death that happens right after the load is
		// caught by the next call.
		const uint64 deaths = liveImages ().deaths.load ();
		if (deaths == deathsSeen)
			return;
		deathsSeen = deaths;
		for (auto it = uploads.begin (); it != uploads.end ();)
			it = liveImages ().alive (it->first) ? std::next (it) : uploads.erase (it);
	}
};

class D2DImage : public IPlatformBitmap, public std::enable_shared_from_this<D2DImage>
{
public:
	D2DImage (ComPtr<IWICBitmap> b, int32 w, int32 h)
	: bitmap (std::move (b)), width (w), height (h), serial (liveImages ().add ())
	{
	}
	~D2DImage () override
	{
		// The target, and with it the tiles it uploaded from other images, is released before this
		// image's serial is removed.
		renderTarget.reset ();
		liveImages ().remove (serial);
	}

	D2DImage (const D2DImage&) = delete;
	D2DImage& operator= (const D2DImage&) = delete;

	int32 getWidth () const override { return width; }
	int32 getHeight () const override { return height; }
	bool getPixel (int32 x, int32 y, CColor& color) const override;
	std::vector<uint32> readPixels () const override;
	bool writePNG (const std::string& path) const override;
	std::shared_ptr<IPlatformBitmap> copy () const override;
	std::unique_ptr<IPlatformDrawDevice> createDrawDevice () override;

	uint64 getSerial () const { return serial; }
	// Counts the drawing passes that changed the pixels.
	uint64 getVersion () const { return version; }
	IWICBitmap* getWIC () const { return bitmap.get (); }

	// Ends an open drawing pass: afterwards the pixels are in memory.
	void settle () const;
	// The render target (made on first use); null when none can be made.
	RenderTarget* getRenderTarget ();
	// Opens a drawing pass when none is open; false without a target.
	bool beginDraw ();

	// Calls f (data, stride) with the pixels of rect locked for reading
	// (writing with write); false when the lock fails.
	template <class F>
	bool withPixels (const WICRect& rect, bool write, F&& f) const
	{
		// Settling first puts pending drawing into the bitmap before the lock. The stride is the
		// byte length of one locked row.
		settle ();
		ComPtr<IWICBitmapLock> lock;
		if (FAILED (bitmap->Lock (&rect, write ? WICBitmapLockWrite : WICBitmapLockRead, lock.put ())))
			return false;
		UINT size = 0;
		UINT stride = 0;
		BYTE* data = nullptr;
		if (FAILED (lock->GetDataPointer (&size, &data)) || FAILED (lock->GetStride (&stride)) || !data)
			return false;
		f (data, stride);
		return true;
	}
	WICRect whole () const { return {0, 0, width, height}; }

private:
	ComPtr<IWICBitmap> bitmap;
	int32 width;
	int32 height;
	uint64 serial;
	// Both are mutable because settle() is const and runs from const readers such as getPixel and
	// copy.
	mutable uint64 version {0};
	mutable std::unique_ptr<RenderTarget> renderTarget;
};

std::shared_ptr<IPlatformBitmap> adopt (ComPtr<IWICBitmap> bitmap)
{
	UINT w = 0;
	UINT h = 0;
	// Rejects empty bitmaps and sizes that do not fit int32.
	if (!bitmap || FAILED (bitmap->GetSize (&w, &h)) || w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
		return nullptr;
	try
	{
		// make_shared is required, because createDrawDevice calls shared_from_this.
		return std::make_shared<D2DImage> (std::move (bitmap), static_cast<int32> (w), static_cast<int32> (h));
	}
	catch (const std::bad_alloc&)
	{
		return nullptr;
	}
}

void D2DImage::settle () const
{
	if (!renderTarget || !renderTarget->drawing)
		return;
	renderTarget->drawing = false;
	// The version counts each closed pass, even when EndDraw fails. A new version makes other
	// targets upload this image again.
	++version;
	const HRESULT result = renderTarget->target->EndDraw ();
	// After this error the target is dropped along with its uploads, while the pixels stay in the
	// WIC bitmap.
	if (result == static_cast<HRESULT> (D2DERR_RECREATE_TARGET))
		renderTarget.reset (); // made again on the next pass
}

RenderTarget* D2DImage::getRenderTarget ()
{
	if (renderTarget)
		return renderTarget.get ();
	const auto& f = factories ();
	if (!f.d2d)
		return nullptr;
	auto made = std::make_unique<RenderTarget> ();
	// At 96 DPI one unit equals one pixel. The format matches the image's premultiplied BGRA.
	const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties (
	    D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat (DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
	    96.f, 96.f);
	// On failure nothing is kept, so the next call tries again.
	if (FAILED (f.d2d->CreateWicBitmapRenderTarget (bitmap.get (), properties, made->target.put ())) ||
	    FAILED (made->target->CreateSolidColorBrush (D2D1::ColorF (0, 0, 0, 1), made->brush.put ())))
		return nullptr;
	const UINT32 largest = made->target->GetMaximumBitmapSize ();
	// Keeps tiles between 256 and 4096 pixels: a reported maximum of 16384 gives 4096, and 128
	// gives 256.
	made->tileSize = static_cast<int32> (std::clamp<UINT32> (largest, 256u, 4096u));
	made->target->SetTextAntialiasMode (D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
	renderTarget = std::move (made);
	return renderTarget.get ();
}

bool D2DImage::beginDraw ()
{
	RenderTarget* t = getRenderTarget ();
	if (!t)
		return false;
	// Repeated calls during an open pass change nothing. Uploads are pruned only as a new pass
	// opens.
	if (!t->drawing)
	{
		t->prune ();
		t->target->BeginDraw ();
		t->drawing = true;
	}
	return true;
}

bool D2DImage::getPixel (int32 x, int32 y, CColor& color) const
{
	// Coordinates outside the image answer false without locking.
	if (x < 0 || y < 0 || x >= width || y >= height)
		return false;
	uint32_t px = 0;
	if (!withPixels ({x, y, 1, 1}, false, [&] (const BYTE* data, UINT) { std::memcpy (&px, data, 4); }))
		return false;
	// The stored pixel is premultiplied; unpremultipliedColor converts it.
	color = unpremultipliedColor (px);
	return true;
}

std::vector<uint32> D2DImage::readPixels () const
{
	std::vector<uint32> pixels;
	// Copies row by row because the stride may exceed width * 4. The result is empty when the lock
	// fails.
	withPixels (whole (), false, [&] (const BYTE* data, UINT stride) {
		pixels.resize (static_cast<std::size_t> (width) * static_cast<std::size_t> (height));
		for (int32 y = 0; y < height; ++y)
			std::memcpy (pixels.data () + static_cast<std::size_t> (y) * width,
			             data + static_cast<std::size_t> (y) * stride, static_cast<std::size_t> (width) * 4);
	});
	return pixels;
}

bool D2DImage::writePNG (const std::string& path) const
{
	const auto& wic = factories ().wic;
	if (!wic || path.empty ())
		return false;
	// Pending drawing must be in the bitmap before it is encoded. WIC needs COM on this thread for
	// the encoder.
	settle ();
	ComScope com;
	// Encoded in memory, then written beside the file and renamed over it.
	ComPtr<IStream> stream;
	ComPtr<IWICBitmapEncoder> encoder;
	ComPtr<IWICBitmapFrameEncode> frame;
	ComPtr<IPropertyBag2> options;
	ComPtr<IWICFormatConverter> converter;
	WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
	// The in-memory stream frees its memory with the stream. The converter turns the stored
	// premultiplied pixels into straight BGRA, which is what the encoder is given.
	if (FAILED (CreateStreamOnHGlobal (nullptr, TRUE, stream.put ())) ||
	    FAILED (wic->CreateEncoder (GUID_ContainerFormatPng, nullptr, encoder.put ())) ||
	    FAILED (encoder->Initialize (stream.get (), WICBitmapEncoderNoCache)) ||
	    FAILED (encoder->CreateNewFrame (frame.put (), options.put ())) || FAILED (frame->Initialize (options.get ())) ||
	    FAILED (frame->SetSize (static_cast<UINT> (width), static_cast<UINT> (height))) ||
	    FAILED (frame->SetPixelFormat (&format)) || FAILED (wic->CreateFormatConverter (converter.put ())) ||
	    FAILED (converter->Initialize (bitmap.get (), format, WICBitmapDitherTypeNone, nullptr, 0.,
	                                   WICBitmapPaletteTypeCustom)) ||
	    FAILED (frame->WriteSource (converter.get (), nullptr)) || FAILED (frame->Commit ()) ||
	    FAILED (encoder->Commit ()))
		return false;
	HGLOBAL memory = nullptr;
	if (FAILED (GetHGlobalFromStream (stream.get (), &memory)) || !memory)
		return false;
	STATSTG stat {};
	// The memory block may be larger than the data written. The check ensures the copy below reads
	// no more than the block holds.
	if (FAILED (stream->Stat (&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > GlobalSize (memory))
		return false;
	const void* bytes = GlobalLock (memory);
	if (!bytes)
		return false;
	const std::string content (static_cast<const char*> (bytes), static_cast<std::size_t> (stat.cbSize.QuadPart));
	GlobalUnlock (memory);
	// A failed write leaves any existing file whole, as replaceFile promises.
	return PlatformSupport::replaceFile (path, content);
}

std::shared_ptr<IPlatformBitmap> D2DImage::copy () const
{
	const auto& wic = factories ().wic;
	if (!wic)
		return nullptr;
	// The copy includes pending drawing. WICBitmapCacheOnLoad copies the pixels now, and adopt
	// gives the copy its own serial.
	settle ();
	ComPtr<IWICBitmap> copied;
	if (FAILED (wic->CreateBitmapFromSource (bitmap.get (), WICBitmapCacheOnLoad, copied.put ())))
		return nullptr;
	return adopt (std::move (copied));
}

//------------------------------------------------------------------------
// Device
//------------------------------------------------------------------------
struct PathBuilder
{
	ID2D1GeometrySink* sink;
	// Direct2D needs EndFigure before the next BeginFigure; open records whether a figure is
	// waiting for it.
	bool open {false};

	// Does nothing when no figure is open.
	void end (bool close)
	{
		if (open)
			sink->EndFigure (close ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
		open = false;
	}
	// Any figure still open is ended first, without a closing segment.
	void begin (const CPoint& p)
	{
		end (false);
		sink->BeginFigure (pointF (p), D2D1_FIGURE_BEGIN_FILLED);
		open = true;
	}
	void line (const CPoint& p) { sink->AddLine (pointF (p)); }
	// A quarter of a circle or ellipse from the current point to to, whose
	// tangents meet at corner, as a cubic Bezier curve (as cairo draws arcs;
	// Direct2D's own arcs are missing under wine, which draws them as lines).
	void quarter (const CPoint& from, const CPoint& to, const CPoint& corner)
	{
		// Both control points sit at fraction k of the way to the corner. For the quarter from
		// (1,0) to (0,1) with corner (1,1), they are (1, 0.552) and (0.552, 1).
		constexpr double k = 0.55228474983079339840; // 4/3 (sqrt 2 - 1)
		const CPoint c1 (from.x + k * (corner.x - from.x), from.y + k * (corner.y - from.y));
		const CPoint c2 (to.x + k * (corner.x - to.x), to.y + k * (corner.y - to.y));
		sink->AddBezier (D2D1::BezierSegment (pointF (c1), pointF (c2), pointF (to)));
	}
	void rect (const CRect& r)
	{
		begin (CPoint (r.left, r.top));
		line (CPoint (r.right, r.top));
		line (CPoint (r.right, r.bottom));
		line (CPoint (r.left, r.bottom));
		end (true);
	}
	// Corners as the cairo back end draws them: quarter circles, clockwise
	// from the top right.
	void roundRect (const CRect& r, CCoord radius)
	{
		// The radius is capped at half the smaller side: a 30 x 10 rectangle with radius 8 uses 5.
		// A radius of zero or less draws a plain rectangle.
		radius = std::min ({radius, r.getWidth () / 2., r.getHeight () / 2.});
		if (radius <= 0.)
		{
			rect (r);
			return;
		}
		const CPoint corners[4] = {CPoint (r.right, r.top), CPoint (r.right, r.bottom), CPoint (r.left, r.bottom),
		                           CPoint (r.left, r.top)};
		// Starts on the top edge just before the top-right corner and runs clockwise, with y
		// pointing down.
		begin (CPoint (r.right - radius, r.top));
		quarter (CPoint (r.right - radius, r.top), CPoint (r.right, r.top + radius), corners[0]);
		line (CPoint (r.right, r.bottom - radius));
		quarter (CPoint (r.right, r.bottom - radius), CPoint (r.right - radius, r.bottom), corners[1]);
		line (CPoint (r.left + radius, r.bottom));
		quarter (CPoint (r.left + radius, r.bottom), CPoint (r.left, r.bottom - radius), corners[2]);
		line (CPoint (r.left, r.top + radius));
		quarter (CPoint (r.left, r.top + radius), CPoint (r.left + radius, r.top), corners[3]);
		end (true);
	}
	void ellipse (const CRect& r)
	{
		// An empty rectangle adds nothing. Otherwise the ellipse starts at the middle of the right
		// side and passes through the bottom, left and top.
		if (r.getWidth () <= 0. || r.getHeight () <= 0.)
			return;
		const double cx = r.left + r.getWidth () / 2.;
		const double cy = r.top + r.getHeight () / 2.;
		begin (CPoint (r.right, cy));
		quarter (CPoint (r.right, cy), CPoint (cx, r.bottom), CPoint (r.right, r.bottom));
		quarter (CPoint (cx, r.bottom), CPoint (r.left, cy), CPoint (r.left, r.bottom));
		quarter (CPoint (r.left, cy), CPoint (cx, r.top), CPoint (r.left, r.top));
		quarter (CPoint (cx, r.top), CPoint (r.right, cy), CPoint (r.right, r.top));
		end (true);
	}
};

ComPtr<ID2D1PathGeometry> makeGeometry (const IPlatformDrawDevice::PathElement* elements, std::size_t count,
                                        DeviceFillRule rule)
{
	using PathElement = IPlatformDrawDevice::PathElement;
	ComPtr<ID2D1PathGeometry> geometry;
	ComPtr<ID2D1GeometrySink> sink;
	const auto& d2d = factories ().d2d;
	// Answers null on any failure. The sink must be closed before the geometry can be used.
	if (!d2d || FAILED (d2d->CreatePathGeometry (geometry.put ())) || FAILED (geometry->Open (sink.put ())))
		return {};
	sink->SetFillMode (rule == DeviceFillRule::kEvenOdd ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING);
	PathBuilder path {sink.get ()};
	for (std::size_t i = 0; i < count; ++i)
	{
		const auto& e = elements[i];
		switch (e.type)
		{
			// Shapes first end any open figure, then add a closed figure of their own, so they
			// never join a preceding line.
			case PathElement::kRect: path.end (false); path.rect (e.rect); break;
			case PathElement::kRoundRect: path.end (false); path.roundRect (e.rect, e.radius); break;
			case PathElement::kEllipse: path.end (false); path.ellipse (e.rect); break;
			case PathElement::kBeginSubpath: path.begin (e.point); break;
			case PathElement::kLine:
				// without a current point a line starts a sub-path there
				if (path.open)
					path.line (e.point);
				else
					path.begin (e.point);
				break;
			// kClose adds the segment back to the start. A following kLine then starts a new
			// figure at its own point, because open is false.
			case PathElement::kClose: path.end (true); break;
		}
	}
	// A trailing open figure is still filled, but its stroke gets no closing segment.
	path.end (false);
	if (FAILED (sink->Close ()))
		return {};
	return geometry;
}

class D2DDrawDevice : public IPlatformDrawDevice
{
public:
	// The shared pointer keeps the image alive as long as the device. The destructor settles, so
	// the pixels are in memory once the device is gone.
	explicit D2DDrawDevice (std::shared_ptr<D2DImage> i) : image (std::move (i)) {}
	~D2DDrawDevice () override { image->settle (); }

	D2DDrawDevice (const D2DDrawDevice&) = delete;
	D2DDrawDevice& operator= (const D2DDrawDevice&) = delete;

	void setState (const CGraphicsTransform& transform, const CLineStyle& lineStyle, CCoord lineWidth,
	               bool antialias) override;
	// Saves the whole state, including the clip. restoreState on an empty stack does nothing.
	void saveState () override { stack.push_back (state); }
	void restoreState () override
	{
		if (stack.empty ())
			return;
		state = stack.back ();
		stack.pop_back ();
	}
	CRect clipToRect (const CRect& rect) override;
	// Only the flag is cleared; the transform, line style and antialiasing stay.
	void resetClip () override { state.clipped = false; }
	void drawPath (const PathElement* elements, std::size_t count, const DeviceColor* fill, DeviceFillRule rule,
	               const DeviceColor* stroke) override;
	void fillLinearGradient (const PathElement* elements, std::size_t count, const DeviceGradientStop* stops,
	                         std::size_t stopCount, const CPoint& start, const CPoint& end,
	                         DeviceFillRule rule) override;
	void drawBitmap (const IPlatformBitmap& bitmap, const CRect& dest, const CPoint& offset, double alpha) override;
	void clearRect (const CRect& rect) override;
	void getFontMetrics (const CFontDesc& font, CCoord& ascent, CCoord& descent) override;
	CCoord getStringWidth (const CFontDesc& font, UTF8StringPtr text) override;
	void drawString (const CFontDesc& font, UTF8StringPtr text, const CPoint& point, const DeviceColor& color,
	                 bool antialias) override;
	void flush () override { image->settle (); }

private:
	struct State
	{
		CGraphicsTransform transform;
		CLineStyle lineStyle;
		CCoord lineWidth {1.};
		bool antialias {false};
		bool clipped {false};
		// Already in device pixels, so it is applied without the transform.
		CRect clip; // bitmap pixels
	};

	// Runs draw (target) inside the clip, with the transform and the
	// antialiasing of the state. Nothing happens without a target or with an
	// empty clip.
	template <class F>
	void paint (F&& draw);
	ID2D1SolidColorBrush* brush (const DeviceColor& color);
	ID2D1StrokeStyle* strokeStyle ();
	// The tile (column, row) of source uploaded to target; null when it
	// cannot be made.
	ID2D1Bitmap* tileOf (RenderTarget& target, const D2DImage& source, int32 column, int32 row);

	std::shared_ptr<D2DImage> image;
	State state;
	std::vector<State> stack;
	ComPtr<ID2D1StrokeStyle> stroke;
	CLineStyle strokeFor;
	// Describe the cached stroke style, which is rebuilt once line style or width differ from
	// these.
	CCoord strokeWidthFor {-1.};
};

template <class F>
void D2DDrawDevice::paint (F&& draw)
{
	// Direct2D transforms a clip by the transform active when it is pushed, so the identity comes
	// first. The state's transform is set afterwards. Every push is popped within the same call.
	if (state.clipped && state.clip.isEmpty ())
		return;
	if (!image->beginDraw ())
		return;
	// Not null here, because beginDraw succeeded.
	ID2D1RenderTarget* target = image->getRenderTarget ()->target.get ();
	if (state.clipped)
	{
		target->SetTransform (D2D1::Matrix3x2F::Identity ());
		target->PushAxisAlignedClip (rectF (state.clip), D2D1_ANTIALIAS_MODE_ALIASED);
	}
	target->SetTransform (matrixF (state.transform));
	target->SetAntialiasMode (state.antialias ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
	draw (target);
	if (state.clipped)
		target->PopAxisAlignedClip ();
}

ID2D1SolidColorBrush* D2DDrawDevice::brush (const DeviceColor& color)
{
	// One brush per target, recolored on each call. Every draw call uses the brush right away, so
	// fill and stroke each get their own color.
	ID2D1SolidColorBrush* b = image->getRenderTarget ()->brush.get ();
	b->SetColor (colorF (color));
	return b;
}

void D2DDrawDevice::setState (const CGraphicsTransform& transform, const CLineStyle& lineStyle, CCoord lineWidth,
                              bool antialias)
{
	state.transform = transform;
	state.lineStyle = lineStyle;
	state.lineWidth = lineWidth;
	state.antialias = antialias;
}

ID2D1StrokeStyle* D2DDrawDevice::strokeStyle ()
{
	if (stroke && strokeFor == state.lineStyle && strokeWidthFor == state.lineWidth)
		return stroke.get ();
	stroke.reset ();
	const auto& style = state.lineStyle;
	D2D1_CAP_STYLE cap = D2D1_CAP_STYLE_FLAT;
	switch (style.getLineCap ())
	{
		case CLineStyle::kLineCapButt: cap = D2D1_CAP_STYLE_FLAT; break;
		case CLineStyle::kLineCapRound: cap = D2D1_CAP_STYLE_ROUND; break;
		case CLineStyle::kLineCapSquare: cap = D2D1_CAP_STYLE_SQUARE; break;
	}
	D2D1_LINE_JOIN join = D2D1_LINE_JOIN_MITER;
	switch (style.getLineJoin ())
	{
		// The miter join becomes miter-or-bevel with a limit of 10. Dashed lines keep flat dash
		// caps.
		case CLineStyle::kLineJoinMiter: join = D2D1_LINE_JOIN_MITER_OR_BEVEL; break;
		case CLineStyle::kLineJoinRound: join = D2D1_LINE_JOIN_ROUND; break;
		case CLineStyle::kLineJoinBevel: join = D2D1_LINE_JOIN_BEVEL; break;
	}
	std::vector<FLOAT> dashes;
	for (auto d : style.getDashLengths ())
		dashes.push_back (static_cast<FLOAT> (d));
	// Direct2D counts the dash phase in line widths too.
	const FLOAT phase =
	    state.lineWidth > 0. ? static_cast<FLOAT> (style.getDashPhase () / state.lineWidth) : 0.f;
	const D2D1_STROKE_STYLE_PROPERTIES properties = D2D1::StrokeStyleProperties (
	    cap, cap, dashes.empty () ? cap : D2D1_CAP_STYLE_FLAT, join, 10.f,
	    dashes.empty () ? D2D1_DASH_STYLE_SOLID : D2D1_DASH_STYLE_CUSTOM, phase);
	const auto& d2d = factories ().d2d;
	// If creation fails, stroke stays null. The key below is still recorded, so there is no retry
	// until the style changes, and DrawGeometry then draws with its default solid style.
	if (d2d)
		d2d->CreateStrokeStyle (properties, dashes.empty () ? nullptr : dashes.data (),
		                        static_cast<UINT32> (dashes.size ()), stroke.put ());
	strokeFor = state.lineStyle;
	strokeWidthFor = state.lineWidth;
	return stroke.get ();
}

CRect D2DDrawDevice::clipToRect (const CRect& rect)
{
	CRect device = state.transform.transformed (rect);
	// Intersects with the current clip, or with the whole image, so clips only shrink until
	// resetClip. On a 100 x 100 image with the identity transform, (-10,-10,50,50) gives
	// (0,0,50,50).
	device.bound (state.clipped ? state.clip : CRect (0, 0, image->getWidth (), image->getHeight ()));
	state.clip = device;
	state.clipped = true;
	return device;
}

void D2DDrawDevice::drawPath (const PathElement* elements, std::size_t count, const DeviceColor* fill,
                              DeviceFillRule rule, const DeviceColor* stroke)
{
	if (!fill && !stroke)
		return;
	auto geometry = makeGeometry (elements, count, rule);
	if (!geometry)
		return;
	paint ([&] (ID2D1RenderTarget* target) {
		// The fill comes first, so the stroke lies on top. A line width of zero or less skips the
		// stroke.
		if (fill)
			target->FillGeometry (geometry.get (), brush (*fill));
		if (stroke && state.lineWidth > 0.)
			target->DrawGeometry (geometry.get (), brush (*stroke), static_cast<FLOAT> (state.lineWidth),
			                      strokeStyle ());
	});
}

void D2DDrawDevice::fillLinearGradient (const PathElement* elements, std::size_t count,
                                        const DeviceGradientStop* stops, std::size_t stopCount, const CPoint& start,
                                        const CPoint& end, DeviceFillRule rule)
{
	if (stopCount == 0)
		return;
	auto geometry = makeGeometry (elements, count, rule);
	if (!geometry)
		return;
	std::vector<D2D1_GRADIENT_STOP> d2dStops;
	for (std::size_t i = 0; i < stopCount; ++i)
		d2dStops.push_back ({static_cast<FLOAT> (stops[i].offset), colorF (stops[i].color)});
	// Gradient brushes belong to a render target, so one is made per call inside the pass. start
	// and end are in user space, mapped by the target's transform.
	paint ([&] (ID2D1RenderTarget* target) {
		ComPtr<ID2D1GradientStopCollection> collection;
		ComPtr<ID2D1LinearGradientBrush> gradient;
		if (FAILED (target->CreateGradientStopCollection (d2dStops.data (), static_cast<UINT32> (d2dStops.size ()),
		                                                  D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, collection.put ())) ||
		    FAILED (target->CreateLinearGradientBrush (
		        D2D1::LinearGradientBrushProperties (pointF (start), pointF (end)), collection.get (), gradient.put ())))
			return;
		target->FillGeometry (geometry.get (), gradient.get ());
	});
}

ID2D1Bitmap* D2DDrawDevice::tileOf (RenderTarget& target, const D2DImage& source, int32 column, int32 row)
{
	auto& upload = target.uploads[source.getSerial ()];
	// A new source version or tile size resets every tile to null, and tiles are then uploaded one
	// at a time as drawn. The grid uses ceiling division: width 5000 with tile 4096 gives 2
	// columns.
	if (upload.version != source.getVersion () || upload.tileSize != target.tileSize || upload.tiles.empty ())
	{
		upload.version = source.getVersion ();
		upload.tileSize = target.tileSize;
		upload.columns = (source.getWidth () + target.tileSize - 1) / target.tileSize;
		upload.rows = (source.getHeight () + target.tileSize - 1) / target.tileSize;
		upload.tiles.assign (static_cast<std::size_t> (upload.columns) * static_cast<std::size_t> (upload.rows), {});
	}
	auto& tile = upload.tiles[static_cast<std::size_t> (row) * upload.columns + column];
	if (tile)
		return tile.get ();
	const int32 x = column * target.tileSize;
	const int32 y = row * target.tileSize;
	// Edge tiles are smaller: column 1 of a 5000-pixel-wide source covers x 4096 to 5000, 904
	// pixels.
	const WICRect area {x, y, std::min (target.tileSize, source.getWidth () - x),
	                    std::min (target.tileSize, source.getHeight () - y)};
	const D2D1_BITMAP_PROPERTIES properties = D2D1::BitmapProperties (
	    D2D1::PixelFormat (DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.f, 96.f);
	// If the lock or CreateBitmap fails, the tile stays null and drawBitmap skips it.
	source.withPixels (area, false, [&] (const BYTE* data, UINT stride) {
		target.target->CreateBitmap (D2D1::SizeU (static_cast<UINT32> (area.Width), static_cast<UINT32> (area.Height)),
		                             data, stride, properties, tile.put ());
	});
	return tile.get ();
}

void D2DDrawDevice::drawBitmap (const IPlatformBitmap& bitmap, const CRect& dest, const CPoint& offset, double alpha)
{
	const auto* source = dynamic_cast<const D2DImage*> (&bitmap);
	if (!source || dest.isEmpty ())
		return;
	// Drawing an image into itself reads from the same bitmap the pass writes to, so a settled
	// copy is used instead.
	if (source == image.get ())
	{
		// Drawing an image into itself: from a copy of what it holds now.
		if (auto snapshot = source->copy ())
			drawBitmap (*snapshot, dest, offset, alpha);
		return;
	}
	// The part of the source that lands in dest, unscaled.
	CRect from (offset.x, offset.y, offset.x + dest.getWidth (), offset.y + dest.getHeight ());
	from.bound (CRect (0, 0, source->getWidth (), source->getHeight ()));
	if (from.isEmpty ())
		return;
	// Settling here also advances the source's version before tileOf compares it. Tiles uploaded
	// before the latest pass are therefore replaced rather than reused.
	source->settle (); // what was drawn into it so far
	paint ([&] (ID2D1RenderTarget*) {
		RenderTarget& target = *image->getRenderTarget ();
		const int32 tile = target.tileSize;
		// The tile range covers from: for (10,20,5000,30) with tile 4096, columns run 0 to 1 and
		// rows 0 to 0.
		const int32 firstColumn = static_cast<int32> (std::floor (from.left)) / tile;
		const int32 lastColumn = (static_cast<int32> (std::ceil (from.right)) - 1) / tile;
		const int32 firstRow = static_cast<int32> (std::floor (from.top)) / tile;
		const int32 lastRow = (static_cast<int32> (std::ceil (from.bottom)) - 1) / tile;
		for (int32 row = firstRow; row <= lastRow; ++row)
		{
			for (int32 column = firstColumn; column <= lastColumn; ++column)
			{
				CRect part (from);
				part.bound (CRect (column * tile, row * tile, (column + 1) * tile, (row + 1) * tile));
				if (part.isEmpty ())
					continue;
				ID2D1Bitmap* pixels = tileOf (target, *source, column, row);
				if (!pixels)
					continue;
				CRect to (part);
				// to moves the part from source coordinates to destination coordinates, and inTile
				// makes it relative to the tile's origin. The sizes match, so nothing is scaled.
				to.offset (dest.left - offset.x, dest.top - offset.y);
				CRect inTile (part);
				inTile.offset (-column * tile, -row * tile);
				const D2D1_RECT_F sourceRect = rectF (inTile);
				target.target->DrawBitmap (pixels, rectF (to), static_cast<FLOAT> (alpha),
				                           D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &sourceRect);
			}
		}
	});
}

void D2DDrawDevice::clearRect (const CRect& rect)
{
	// paint has already pushed the state's clip. The nested clip intersects with it, and Clear
	// sets just that area to transparent.
	const CRect device = state.transform.transformed (rect);
	paint ([&] (ID2D1RenderTarget* target) {
		target->SetTransform (D2D1::Matrix3x2F::Identity ());
		target->PushAxisAlignedClip (rectF (device), D2D1_ANTIALIAS_MODE_ALIASED);
		target->Clear (D2D1::ColorF (0, 0, 0, 0));
		target->PopAxisAlignedClip ();
	});
}

void D2DDrawDevice::getFontMetrics (const CFontDesc& font, CCoord& ascent, CCoord& descent)
{
	FontFace face;
	// Both values are 0 when the font has no face.
	if (fontCache ().get (font, face))
	{
		ascent = face.ascent;
		descent = face.descent;
	}
	else
		ascent = descent = 0.;
}

CCoord D2DDrawDevice::getStringWidth (const CFontDesc& font, UTF8StringPtr text)
{
	FontFace face;
	auto layout = makeLayout (font, text, face);
	DWRITE_TEXT_METRICS metrics {};
	if (!layout || FAILED (layout->GetMetrics (&metrics)))
		return 0.;
	// Trailing spaces count, so "a " measures wider than "a".
	return metrics.widthIncludingTrailingWhitespace;
}

void D2DDrawDevice::drawString (const CFontDesc& font, UTF8StringPtr text, const CPoint& point,
                                const DeviceColor& color, bool antialias)
{
	FontFace face;
	auto layout = makeLayout (font, text, face);
	if (!layout)
		return;
	// The layout is placed by its top left: its first line's baseline goes to point.
	UINT32 lines = 0;
	layout->GetLineMetrics (nullptr, 0, &lines);
	std::vector<DWRITE_LINE_METRICS> lineMetrics (std::max<UINT32> (lines, 1));
	// face.ascent is the fallback when the layout reports no lines.
	FLOAT baseline = static_cast<FLOAT> (face.ascent);
	if (lines > 0 && SUCCEEDED (layout->GetLineMetrics (lineMetrics.data (), lines, &lines)))
		baseline = lineMetrics[0].baseline;
	// A point.y of 20 with a baseline of 11 puts the layout's top at 9.
	const D2D1_POINT_2F origin = D2D1::Point2F (static_cast<FLOAT> (point.x), static_cast<FLOAT> (point.y) - baseline);
	paint ([&] (ID2D1RenderTarget* target) {
		// The mode stays set on the target; each drawString sets it again.
		target->SetTextAntialiasMode (antialias ? D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE : D2D1_TEXT_ANTIALIAS_MODE_ALIASED);
		target->DrawTextLayout (origin, layout.get (), brush (color), D2D1_DRAW_TEXT_OPTIONS_NONE);
	});
}

std::unique_ptr<IPlatformDrawDevice> D2DImage::createDrawDevice ()
{
	// Answers null without a render target, so every device can draw.
	if (!getRenderTarget ())
		return nullptr;
	return std::make_unique<D2DDrawDevice> (shared_from_this ());
}

// Compared with the start of the data before any decoder is made.
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace

//------------------------------------------------------------------------
namespace D2DGraphics {

bool present (const IPlatformBitmap& bitmap, HDC dc, const RECT* rects, std::size_t count)
{
	const auto* image = dynamic_cast<const D2DImage*> (&bitmap);
	if (!image)
		return false;
	// The whole image is locked once for all the rectangles. Each rectangle is clamped to the
	// image, and one that becomes empty is skipped. A non-D2D bitmap or a failed lock answers
	// false.
	return image->withPixels (image->whole (), false, [&] (const BYTE* data, UINT stride) {
		for (std::size_t i = 0; i < count; ++i)
		{
			RECT r = rects[i];
			r.left = std::max<LONG> (r.left, 0);
			r.top = std::max<LONG> (r.top, 0);
			r.right = std::min<LONG> (r.right, image->getWidth ());
			r.bottom = std::min<LONG> (r.bottom, image->getHeight ());
			if (r.right <= r.left || r.bottom <= r.top)
				continue;
			const int w = r.right - r.left;
			const int h = r.bottom - r.top;
			// The rows of the rectangle as a top-down image of their own.
			BITMAPINFO info {};
			info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
			// The header's width is stride / 4, so it lines up with the locked rows. A negative
			// height marks a top-down image of h rows starting at row r.top; for (10,5,30,15),
			// that is 10 rows from row 5, and the source x is r.left.
			info.bmiHeader.biWidth = static_cast<LONG> (stride / 4);
			info.bmiHeader.biHeight = -h;
			info.bmiHeader.biPlanes = 1;
			info.bmiHeader.biBitCount = 32;
			info.bmiHeader.biCompression = BI_RGB;
			SetDIBitsToDevice (dc, r.left, r.top, static_cast<DWORD> (w), static_cast<DWORD> (h), r.left, 0, 0,
			                   static_cast<UINT> (h), data + static_cast<std::size_t> (r.top) * stride, &info,
			                   DIB_RGB_COLORS);
		}
	});
}

std::string resolveFontFamily (const std::string& family)
{
	const std::wstring resolved = fontCache ().resolve (family);
	// Empty when no family could be resolved.
	return Win32::narrow (resolved.c_str ());
}

} // D2DGraphics

namespace PlatformGraphics {

std::shared_ptr<IPlatformBitmap> createBitmap (int32 width, int32 height)
{
	const auto& wic = factories ().wic;
	if (width < 1 || height < 1 || !wic)
		return nullptr;
	ComPtr<IWICBitmap> bitmap;
	if (FAILED (wic->CreateBitmap (static_cast<UINT> (width), static_cast<UINT> (height),
	                               GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, bitmap.put ())))
		return nullptr;
	auto result = adopt (std::move (bitmap));
	// transparent, whatever the allocator left there
	if (result)
	{
		auto& image = static_cast<D2DImage&> (*result);
		// Only width * 4 bytes of each row are zeroed, leaving any stride padding as it was. A
		// failed lock answers null.
		if (!image.withPixels (image.whole (), true, [&] (BYTE* data, UINT stride) {
			    for (int32 y = 0; y < height; ++y)
				    std::memset (data + static_cast<std::size_t> (y) * stride, 0, static_cast<std::size_t> (width) * 4);
		    }))
			return nullptr;
	}
	return result;
}

std::shared_ptr<IPlatformBitmap> decodePNG (const void* data, std::size_t size)
{
	const auto& wic = factories ().wic;
	// Rejects data without the signature and sizes that do not fit a DWORD.
	if (!wic || !data || size < sizeof (kPngSignature) || size > 0xFFFFFFFFu ||
	    std::memcmp (data, kPngSignature, sizeof (kPngSignature)) != 0)
		return nullptr;
	ComScope com;
	ComPtr<IWICStream> stream;
	ComPtr<IWICBitmapDecoder> decoder;
	ComPtr<IWICBitmapFrameDecode> frame;
	ComPtr<IWICFormatConverter> converter;
	ComPtr<IWICBitmap> bitmap;
	// Only frame 0 is decoded. It is converted to premultiplied BGRA and copied into a memory
	// bitmap, so data need not outlive the call.
	if (FAILED (wic->CreateStream (stream.put ())) ||
	    FAILED (stream->InitializeFromMemory (static_cast<BYTE*> (const_cast<void*> (data)), static_cast<DWORD> (size))) ||
	    FAILED (wic->CreateDecoderFromStream (stream.get (), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put ())) ||
	    FAILED (decoder->GetFrame (0, frame.put ())) || FAILED (wic->CreateFormatConverter (converter.put ())) ||
	    FAILED (converter->Initialize (frame.get (), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.,
	                                   WICBitmapPaletteTypeCustom)) ||
	    FAILED (wic->CreateBitmapFromSource (converter.get (), WICBitmapCacheOnLoad, bitmap.put ())))
		return nullptr;
	return adopt (std::move (bitmap));
}

std::string getDefaultUIFontFamily ()
{
	NONCLIENTMETRICSW metrics {};
	metrics.cbSize = sizeof (metrics);
	// The face name of the system message font; the fixed name is used when the call fails or the
	// name is empty.
	if (SystemParametersInfoW (SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0) &&
	    metrics.lfMessageFont.lfFaceName[0])
		return Win32::narrow (metrics.lfMessageFont.lfFaceName);
	return "Segoe UI";
}

} // PlatformGraphics
} // VSTGUI
