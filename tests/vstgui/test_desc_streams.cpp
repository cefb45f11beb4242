// Attribute texts, file streams, replacing files and the file selector.

#include "vstgui/cfileselector.h"
#include "vstgui/platform/platformsupport.h"
#include "vstgui/uidescription/cstream.h"
#include "vstgui/uidescription/uiattributes.h"
#if !defined(_WIN32)
#include "vstgui/platform/linux/linuxfileselector.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

using namespace VSTGUI;
namespace fs = std::filesystem;

namespace {

// Makes an empty directory for one test, named after the tag and the process id, so two test
// processes running at once do not share one. For example, tag "stream" in process 4242 gives
// "desc_tmp_stream_4242".
fs::path makeTempDir (const char* tag)
{
#if defined(_WIN32)
	const int pid = ::_getpid ();
#else
	const int pid = static_cast<int> (::getpid ());
#endif
	// Inside the build tree: the fake dialog programs must be executable there.
	auto dir = fs::path (TARVIK_TEST_OUTPUT_DIR) / (std::string ("desc_tmp_") + tag + "_" + std::to_string (pid));
	// Leftovers from an earlier run with the same name are removed first, because the replace test
	// compares the whole directory listing and would see stale files.
	fs::remove_all (dir);
	fs::create_directories (dir);
	return dir;
}

std::string readFile (const fs::path& path)
{
	std::ifstream in (path, std::ios::binary);
	// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
	return std::string (std::istreambuf_iterator<char> (in), {});
}

// The path in UTF-8, as the layer takes paths on every platform.
std::string utf8 (const fs::path& path)
{
	// u8string yields char8_t text, which is copied byte for byte into a std::string, so the bytes
	// are UTF-8 on every platform. On Windows, path::string() converts to the narrow code page
	// instead.
	const std::u8string text = path.u8string ();
	return std::string (text.begin (), text.end ());
}

} // namespace

// Each comma-separated part is trimmed before it is read, so "10 ,66" gives the point 10,66. The
// rectangle is checked only by its width and height.
TEST (UIAttributesTest, TypedGettersReadTrimmedLocaleFreeNumbers)
{
	UIAttributes a;
	a.setAttribute ("size", "749, 617");
	a.setAttribute ("origin", "10 ,66");
	a.setAttribute ("EditorSize", " 0, 0, 1024, 768 ");
	a.setAttribute ("KnobAction", "2");
	a.setAttribute ("zoom", "10.0");
	a.setAttribute ("flag", "true");
	a.setAttribute ("bad", "12abc");
	a.setAttribute ("three", "1, 2, 3");

	CPoint p;
	ASSERT_TRUE (a.getPointAttribute ("size", p));
	EXPECT_EQ (p.x, 749.);
	EXPECT_EQ (p.y, 617.);
	ASSERT_TRUE (a.getPointAttribute ("origin", p));
	EXPECT_EQ (p.x, 10.);
	EXPECT_EQ (p.y, 66.);

	CRect r;
	ASSERT_TRUE (a.getRectAttribute ("EditorSize", r));
	EXPECT_EQ (r.right - r.left, 1024.);
	EXPECT_EQ (r.bottom - r.top, 768.);

	// The value starts at -5 so that a getter that reports success without writing its output is
	// caught.
	int32_t i = -5;
	EXPECT_TRUE (a.getIntegerAttribute ("KnobAction", i));
	EXPECT_EQ (i, 2);
	double d = 0;
	EXPECT_TRUE (a.getDoubleAttribute ("zoom", d));
	EXPECT_EQ (d, 10.);
	bool b = false;
	EXPECT_TRUE (a.getBooleanAttribute ("flag", b));
	EXPECT_TRUE (b);

	// Unreadable or missing values leave the out value alone.
	i = 7;
	// "12abc" fails because of its trailing text, and "10.0" fails as an integer even though it
	// reads as a double. Across all three failures, i keeps the 7 set above.
	EXPECT_FALSE (a.getIntegerAttribute ("bad", i));
	EXPECT_FALSE (a.getIntegerAttribute ("missing", i));
	EXPECT_FALSE (a.getIntegerAttribute ("zoom", i));
	EXPECT_EQ (i, 7);
	// "1, 2, 3" has three parts, which is too many for a point and too few for a rectangle, so
	// both getters refuse it.
	EXPECT_FALSE (a.getPointAttribute ("three", p));
	EXPECT_FALSE (a.getRectAttribute ("three", r));
	EXPECT_FALSE (a.getBooleanAttribute ("bad", b));
}

// Setting "b" a second time replaces its value where it already stands, so the size stays 2 and
// "b" with value "3" is still first.
TEST (UIAttributesTest, KeepsInsertionOrderAndReplacesInPlace)
{
	UIAttributes a;
	a.setAttribute ("b", "1");
	a.setAttribute ("a", "2");
	a.setAttribute ("b", "3");
	ASSERT_EQ (a.size (), 2u);
	EXPECT_EQ (a.begin ()->first, "b");
	EXPECT_EQ (a.begin ()->second, "3");
	EXPECT_EQ (a.getAttributeValue ("nope"), nullptr);
	// The point round-trips a fraction and a negative number, so setPointAttribute must write them
	// in a form the getter reads back exactly.
	a.setPointAttribute ("p", CPoint (1.5, -2));
	CPoint p;
	ASSERT_TRUE (a.getPointAttribute ("p", p));
	EXPECT_EQ (p.x, 1.5);
	EXPECT_EQ (p.y, -2.);
	a.removeAttribute ("b");
	EXPECT_FALSE (a.hasAttribute ("b"));
}

TEST (CFileStreamTest, WritesExactBytesWithoutTerminatorAndTruncates)
{
	auto dir = makeTempDir ("stream");
	auto path = (dir / "preset.txt").string ();
	{
		std::ofstream old (path, std::ios::binary);
		old << "an older and much longer content that must disappear\n";
	}
	{
		CFileStream s;
		ASSERT_TRUE (s.open (path.c_str (), CFileStream::kWriteMode | CFileStream::kTruncateMode));
		// Right after a truncating open, seeking to the end returns 0, which proves the old
		// content is gone before anything is written.
		EXPECT_EQ (s.seek (0, CFileStream::kSeekEnd), 0);
		EXPECT_TRUE (s << std::string ("\tline one\r\n"));
		EXPECT_TRUE (s << std::string ("two\n"));
		// Writing an empty string still counts as success.
		EXPECT_TRUE (s << std::string ());
	} // closed by the destructor
	// The file holds exactly the written bytes: no terminating zero, and "\r\n" is not translated.
	EXPECT_EQ (readFile (path), std::string ("\tline one\r\ntwo\n"));

	// Without truncation an existing file keeps its bytes; writing overwrites in place.
	{
		CFileStream s;
		// Without kTruncateMode the old bytes stay, and writing starts at position 0.
		ASSERT_TRUE (s.open (path.c_str (), CFileStream::kWriteMode));
		EXPECT_TRUE (s << std::string ("\tLINE"));
		// "\tLINE" overwrote the first 5 bytes, and the length is still 15 (1 + 4 + 1 + 3 + 2 + 3
		// + 1 bytes of "\tline one\r\ntwo\n"), so the "!" is appended at the end.
		EXPECT_EQ (s.seek (0, CFileStream::kSeekEnd), 15);
		EXPECT_TRUE (s << std::string ("!"));
		s.close ();
		EXPECT_FALSE (s.isOpen ());
		// Once the stream is closed, writes fail instead of reopening the file.
		EXPECT_FALSE (s << std::string ("after close"));
	}
	EXPECT_EQ (readFile (path), std::string ("\tLINE one\r\ntwo\n!"));

	CFileStream in;
	ASSERT_TRUE (in.open (path.c_str (), CFileStream::kReadMode));
	char buffer[8] = {};
	// Offset 11 falls just after "\tLINE one\r\n", so only "two\n!" remains: readRaw returns 5
	// even though 8 bytes were asked for.
	EXPECT_EQ (in.seek (11, CFileStream::kSeekSet), 11);
	EXPECT_EQ (in.readRaw (buffer, sizeof (buffer)), 5u);
	EXPECT_EQ (std::string (buffer, 5), "two\n!");
	// A stream opened for reading refuses to write and reports 0 bytes written.
	EXPECT_EQ (in.writeRaw ("x", 1), 0u); // read mode only
	in.close (); // Windows removes no open file

	// A missing file fails in read mode, and a missing parent directory fails in write mode, so
	// opening never creates directories.
	EXPECT_FALSE (CFileStream ().open (utf8 (dir / "missing.txt").c_str (), CFileStream::kReadMode));
	EXPECT_FALSE (CFileStream ().open (utf8 (dir / "no" / "dir.txt").c_str (), CFileStream::kWriteMode));
	fs::remove_all (dir);
}

// A name beyond ASCII (a preset the user named in the save dialog) reaches
// the file system unchanged.
TEST (CFileStreamTest, OpensFilesWithAnyUnicodeName)
{
	auto dir = makeTempDir ("unicode");
	// The u8 literal makes the name UTF-8 whatever the source or execution character set is.
	const fs::path file = dir / fs::path (u8"Kick \u00e9\u00e8 \u20ac \u6f22.txt");
	{
		CFileStream s;
		ASSERT_TRUE (s.open (utf8 (file).c_str (), CFileStream::kWriteMode | CFileStream::kTruncateMode));
		EXPECT_TRUE (s << std::string ("bytes"));
	}
	// The file is read back through fs::path, the platform's own path type, which shows the stream
	// created it under exactly this name.
	EXPECT_EQ (readFile (file), "bytes");
	CFileStream in;
	ASSERT_TRUE (in.open (utf8 (file).c_str (), CFileStream::kReadMode));
	EXPECT_EQ (in.seek (0, CFileStream::kSeekEnd), 5);
	in.close ();
	fs::remove_all (dir);
}

TEST (PlatformFiles, ReplaceFileReplacesOnlyRegularFilesAndLeavesNothingBehind)
{
	auto dir = makeTempDir ("replace");
	const fs::path file = dir / fs::path (u8"Pr\u00e9set.uidesc");
	ASSERT_TRUE (PlatformSupport::replaceFile (utf8 (file), "first"));
	EXPECT_EQ (readFile (file), "first");
	// The length 18 is passed explicitly so that the embedded zero byte is kept; the content is
	// handled as counted bytes, not as a C string.
	ASSERT_TRUE (PlatformSupport::replaceFile (utf8 (file), std::string ("second\0with a zero", 18)));
	EXPECT_EQ (readFile (file), std::string ("second\0with a zero", 18));

	fs::create_directory (dir / "folder");
	// A directory at the target path is refused and is left as a directory.
	EXPECT_FALSE (PlatformSupport::replaceFile (utf8 (dir / "folder"), "x"));
	EXPECT_TRUE (fs::is_directory (dir / "folder"));
	EXPECT_FALSE (PlatformSupport::replaceFile (utf8 (dir / "missing" / "x.uidesc"), "x"));
	EXPECT_FALSE (PlatformSupport::replaceFile ("", "x"));
#if defined(_WIN32)
	// 0xFF can never occur in UTF-8, so the path is expected to be refused.
	EXPECT_FALSE (PlatformSupport::replaceFile (utf8 (dir) + "\\bad\xff.uidesc", "x")); // not UTF-8
#endif

	// The listing must hold only the file and the folder, so neither the replacements nor the
	// failures may leave temporary files behind. It is sorted because directory_iterator order is
	// unspecified.
	std::vector<std::string> names;
	for (const auto& entry : fs::directory_iterator (dir))
		names.push_back (utf8 (entry.path ().filename ()));
	std::sort (names.begin (), names.end ());
	EXPECT_EQ (names, (std::vector<std::string> {"Pr\xc3\xa9set.uidesc", "folder"}));
	fs::remove_all (dir);
}

#if !defined(_WIN32)
namespace {

// Sets PATH for its own lifetime, so that the dialog programs the selector searches for are found
// only in the test's directory. On destruction, the old value is restored.
class ScopedPath
{
public:
	explicit ScopedPath (const std::string& value)
	{
		if (const char* old = std::getenv ("PATH"))
		{
			saved = old;
			// hadValue separates an unset PATH from an empty one, so the destructor either
			// restores the old value or unsets the variable again.
			hadValue = true;
		}
		::setenv ("PATH", value.c_str (), 1);
	}
	~ScopedPath ()
	{
		if (hadValue)
			::setenv ("PATH", saved.c_str (), 1);
		else
			::unsetenv ("PATH");
	}

private:
	std::string saved;
	bool hadValue {false};
};

// Writes a shell script and gives it owner_all permissions, which replace any other bits so the
// file can be executed. The stream is closed first so the whole body is on disk before anything
// runs.
void writeScript (const fs::path& path, const std::string& body)
{
	std::ofstream out (path);
	out << "#!/bin/sh\n" << body;
	out.close ();
	fs::permissions (path, fs::perms::owner_all);
}

} // namespace

// The title holds ";" and "$HOME" yet is logged as one literal argument, which shows that no shell
// interprets it. The printed path contains a space and is still taken whole.
TEST (CNewFileSelectorTest, RunsTheDialogProgramWithoutAShell)
{
	auto dir = makeTempDir ("selector");
	// The fake dialog records its arguments one per line and prints a path.
	auto log = dir / "args.txt";
	writeScript (dir / "zenity", "for a in \"$@\"; do echo \"$a\" >> '" + log.string () +
	                                 "'; done\necho '/tmp/My Preset.txt'\n");
	ScopedPath path (dir.string ());

	auto* selector = CNewFileSelector::create (nullptr, CNewFileSelector::kSelectSaveFile);
	ASSERT_NE (selector, nullptr);
	selector->setTitle ("Save Preset File; rm -rf $HOME");
	selector->setDefaultSaveName ("Preset_X.txt");
	ASSERT_TRUE (selector->runModal ());
	ASSERT_EQ (selector->getNumSelectedFiles (), 1u);
	EXPECT_STREQ (selector->getSelectedFile (0), "/tmp/My Preset.txt");
	// An index past the number of selected files gives nullptr.
	EXPECT_EQ (selector->getSelectedFile (1), nullptr);
	selector->forget ();

	// The script logs one argument per line, so this fixes both the zenity arguments and their
	// order for a save dialog.
	EXPECT_EQ (readFile (log), "--file-selection\n--save\n--confirm-overwrite\n"
	                           "--title=Save Preset File; rm -rf $HOME\n--filename=Preset_X.txt\n");
	fs::remove_all (dir);
}

TEST (CNewFileSelectorTest, CancelsWhenTheUserCancelsOrNoDialogExists)
{
	auto dir = makeTempDir ("cancel");
	{
		ScopedPath path (dir.string ()); // no dialog program at all
		auto* selector = CNewFileSelector::create (nullptr, CNewFileSelector::kSelectSaveFile);
		// With no dialog program on PATH, runModal returns false and nothing is selected.
		EXPECT_FALSE (selector->runModal ());
		EXPECT_EQ (selector->getNumSelectedFiles (), 0u);
		selector->forget ();
	}
	{
		// kdialog is the fallback; a non-zero exit is a cancel even with output.
		writeScript (dir / "kdialog", "echo /tmp/ignored.txt\nexit 1\n");
		ScopedPath path (dir.string ());
		auto* selector = CNewFileSelector::create (nullptr, CNewFileSelector::kSelectSaveFile);
		EXPECT_FALSE (selector->runModal ());
		EXPECT_EQ (selector->getSelectedFile (0), nullptr);
		selector->forget ();
	}
	// dialogArguments builds the argument vector without running anything. For a kdialog save, the
	// default directory and the name are joined into a single path: "/home/u" and "Preset_X.txt"
	// give "/home/u/Preset_X.txt".
	EXPECT_EQ (FileSelectorDetail::dialogArguments ("kdialog", CNewFileSelector::kSelectSaveFile,
	                                                "T", "Preset_X.txt", "/home/u"),
	           (std::vector<std::string> {"kdialog", "--title", "T", "--getsavefilename",
	                                      "/home/u/Preset_X.txt"}));
	fs::remove_all (dir);
}
#endif

// setFactory returns the factory it replaces, which is put back at the end so later tests get the
// platform selector again.
TEST (CNewFileSelectorTest, FactoryCanBeReplaced)
{
	class FixedSelector : public CNewFileSelector
	{
	public:
		FixedSelector (CFrame* f, Style s, std::string p) : CNewFileSelector (f, s), path (std::move (p)) {}

	protected:
		// An empty path stands for a cancel. Otherwise the path goes into result, which the test
		// then reads back through getSelectedFile.
		bool runModalInternal () override
		{
			if (path.empty ())
				return false;
			result.push_back (path);
			return true;
		}
		std::string path;
	};

	std::string answer = "/x/Kick.txt";
	// The lambda captures answer by reference, so clearing it below changes what the next selector
	// returns.
	auto previous = CNewFileSelector::setFactory ([&] (CFrame* f, CNewFileSelector::Style s) {
		return new FixedSelector (f, s, answer);
	});
	auto* selector = CNewFileSelector::create (nullptr, CNewFileSelector::kSelectSaveFile);
	ASSERT_TRUE (selector->runModal ());
	EXPECT_STREQ (selector->getSelectedFile (0), "/x/Kick.txt");
	selector->forget ();

	answer.clear ();
	selector = CNewFileSelector::create (nullptr, CNewFileSelector::kSelectSaveFile);
	EXPECT_FALSE (selector->runModal ());
	EXPECT_EQ (selector->getNumSelectedFiles (), 0u);
	selector->forget ();
	CNewFileSelector::setFactory (previous);
}
