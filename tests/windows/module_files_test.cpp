// The Windows modules as files and as loaded modules: exactly their entry
// points, only DLLs that Windows has, the version resource of the VST3 module,
// the editor's description and images as "DATA" resources found through the GUI
// layer's lookup on the module's handle, and the AAX editor host opening its
// editor in a native window.
#include "aaxhost.h"
#include "moduleexports.h"
#include "pluginmodule.h"

#include "plugincore.h"
#include "vstgui/resources.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace Steinberg;

namespace {

std::vector<char> fileBytes (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    return std::vector<char> ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char> ());
}

std::string lower (std::string text)
{
    for (char& c : text)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    return text;
}

TEST (WindowsModules, ExportTheirEntryPointsAndImportSystemDllsOnly)
{
    EXPECT_EQ (tarviktest::moduleExports (TARVIK_VST3_MODULE),
               (std::set<std::string> {"GetPluginFactory", "InitDll", "ExitDll"}));
    EXPECT_EQ (tarviktest::moduleExports (TARVIK_AAX_MODULE),
               (std::set<std::string> {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                                       "ACFCanUnloadNow", "ACFStartup", "ACFShutdown", "ACFGetSDKVersion"}));
    // What every Windows has: no runtime of the compiler (libstdc++, libgcc,
    // winpthread), which is linked in. The editor draws with Direct2D,
    // DirectWrite and WIC, presents with GDI and opens the shell's file dialog.
    const std::set<std::string> system {"kernel32.dll", "msvcrt.dll", "ole32.dll",     "user32.dll",
                                        "gdi32.dll",    "shell32.dll", "d2d1.dll",      "dwrite.dll",
                                        "windowscodecs.dll"};
    for (const char* module : {TARVIK_VST3_MODULE, TARVIK_AAX_MODULE})
    {
        const std::set<std::string> imports = tarviktest::moduleImports (module);
        EXPECT_TRUE (imports.count ("KERNEL32.dll")) << module;
        for (const std::string& name : imports)
            EXPECT_TRUE (system.count (lower (name))) << module << " imports " << name;
    }
}

// A text of the version resource's US English, Unicode string table.
std::string versionText (const std::vector<char>& info, const wchar_t* name)
{
    std::wstring path = std::wstring (L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT units = 0;
    if (!VerQueryValueW (info.data (), path.c_str (), &value, &units) || !value)
        return "<missing>";
    char text[256] = {};
    WideCharToMultiByte (CP_UTF8, 0, static_cast<const wchar_t*> (value), -1, text, sizeof (text), nullptr, nullptr);
    return text;
}

TEST (WindowsModules, Vst3VersionResourceCarriesTheClassRecordsVersionAndTheCoresNames)
{
    const std::wstring path = tarviktest::LoadedLibrary::widen (TARVIK_VST3_MODULE);
    const DWORD size = GetFileVersionInfoSizeW (path.c_str (), nullptr);
    ASSERT_GT (size, 0u);
    std::vector<char> info (size);
    ASSERT_TRUE (GetFileVersionInfoW (path.c_str (), 0, size, info.data ()));

    tarviktest::LoadedLibrary library (TARVIK_VST3_MODULE);
    ASSERT_TRUE (tarviktest::Vst3Entry::enter (library));
    auto getFactory = library.function<IPluginFactory* (PLUGIN_API*) ()> ("GetPluginFactory");
    ASSERT_NE (getFactory, nullptr);
    IPluginFactory* factory = getFactory ();
    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), kResultOk);
    PClassInfo2 record {};
    ASSERT_EQ (factory2->getClassInfo2 (0, &record), kResultOk);
    factory2->release ();
    factory->release ();
    EXPECT_TRUE (tarviktest::Vst3Entry::leave (library));

    EXPECT_EQ (versionText (info, L"FileVersion"), record.version);
    EXPECT_EQ (versionText (info, L"ProductVersion"), record.version);
    EXPECT_EQ (versionText (info, L"CompanyName"), PluginCore::queryDeveloperName ());
    EXPECT_EQ (versionText (info, L"ProductName"), PluginCore::queryPluginName ());
    EXPECT_EQ (versionText (info, L"OriginalFilename"), "Tarvik_VST.vst3");

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE (VerQueryValueW (info.data (), L"\\", reinterpret_cast<void**> (&fixed), &length));
    EXPECT_EQ (fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ (fixed->dwFileType, static_cast<DWORD> (VFT_DLL));
    // 2.1.2.300420: the last part does not fit the 16-bit field and reads 0.
    EXPECT_EQ (fixed->dwFileVersionMS, (2u << 16) | 1u);
    EXPECT_EQ (fixed->dwFileVersionLS, 2u << 16);
}

// Each module carries the description and the meter images as resources of
// type "DATA" (US English), found by the GUI layer's lookup on its handle.
TEST (WindowsModules, EditorResourcesAreDataResourcesFoundThroughTheLookup)
{
    struct Resource
    {
        const char* name;
        const wchar_t* stored;
        std::string file;
    };
    const Resource resources[] = {
        {"PluginGUI.uidesc", L"PLUGINGUI.UIDESC", TARVIK_UIDESC_PATH},
        {"Analog_VU_266x101.png", L"ANALOG_VU_266X101.PNG", std::string (TARVIK_IMAGE_DIR) + "/Analog_VU_266x101.png"},
        {"vuledoff.png", L"VULEDOFF.PNG", std::string (TARVIK_IMAGE_DIR) + "/vuledoff.png"},
    };
    for (const char* module : {TARVIK_VST3_MODULE, TARVIK_AAX_MODULE})
    {
        SCOPED_TRACE (module);
        tarviktest::LoadedLibrary library (module);
        ASSERT_NE (library.get (), nullptr) << library.error ();
        auto* handle = static_cast<HMODULE> (library.get ());
        VSTGUI::setModuleHandle (handle);
        for (const Resource& r : resources)
        {
            SCOPED_TRACE (r.name);
            const std::vector<char> expected = fileBytes (r.file);
            ASSERT_FALSE (expected.empty ());
            EXPECT_NE (FindResourceExW (handle, L"DATA", r.stored, MAKELANGID (LANG_ENGLISH, SUBLANG_ENGLISH_US)),
                       nullptr);
            const void* data = nullptr;
            std::size_t size = 0;
            ASSERT_TRUE (VSTGUI::CResourceDescription (r.name).load (data, size));
            ASSERT_EQ (size, expected.size ());
            EXPECT_EQ (std::memcmp (data, expected.data (), size), 0);
        }
        const void* data = nullptr;
        std::size_t size = 0;
        EXPECT_FALSE (VSTGUI::findEmbeddedResource ("NoSuch.uidesc", data, size));
        VSTGUI::setModuleHandle (nullptr);
    }
}

// The AAX editor host opens its editor in a native window (container type 3):
// a child window of the container's, at the editor's size; a container of
// another type gets none.
TEST (WindowsModules, AaxEditorHostOpensItsEditorInANativeWindow)
{
    WNDCLASSEXW hostClass {};
    hostClass.cbSize = sizeof (hostClass);
    hostClass.lpfnWndProc = DefWindowProcW;
    hostClass.hInstance = GetModuleHandleW (nullptr);
    hostClass.lpszClassName = L"TarvikAaxHost";
    RegisterClassExW (&hostClass);
    HWND host = CreateWindowExW (0, L"TarvikAaxHost", L"AAX host", WS_OVERLAPPEDWINDOW, 0, 0, 800, 700, nullptr,
                                 nullptr, GetModuleHandleW (nullptr), nullptr);
    ASSERT_NE (host, nullptr) << "no window (no display?)";

    aaxhost::Instance instance (aaxhost::StereoToStereo);
    aaxhost::Editor editor (instance);
    ASSERT_EQ (editor.initResult, AAX_SUCCESS);
    aaxhost::ViewContainer other;
    other.type = 1;
    other.window = host;
    EXPECT_EQ (editor.setContainer (&other), AAX_SUCCESS);
    EXPECT_EQ (GetWindow (host, GW_CHILD), nullptr);
    EXPECT_EQ (editor.viewSize ().horz, 0.f);
    EXPECT_EQ (editor.setContainer (nullptr), AAX_SUCCESS);

    aaxhost::ViewContainer container;
    container.window = host;
    testing::internal::CaptureStderr ();
    ASSERT_EQ (editor.setContainer (&container), AAX_SUCCESS);
    testing::internal::GetCapturedStderr ();
    HWND child = GetWindow (host, GW_CHILD);
    ASSERT_NE (child, nullptr);
    EXPECT_TRUE (GetWindowLongPtrW (child, GWL_STYLE) & WS_CHILD);
    RECT area {};
    GetClientRect (child, &area);
    EXPECT_EQ (area.right, 749);
    EXPECT_EQ (area.bottom, 617);
    EXPECT_EQ (editor.viewSize ().horz, 749.f);
    EXPECT_EQ (editor.viewSize ().vert, 617.f);
    EXPECT_EQ (editor.setContainer (nullptr), AAX_SUCCESS);
    EXPECT_EQ (GetWindow (host, GW_CHILD), nullptr);
    DestroyWindow (host);
}

} // namespace
