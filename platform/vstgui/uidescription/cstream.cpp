/*
 * Implements OutputStream's string operators on top of writeRaw. Also implements CFileStream, a C
 * FILE opened through PlatformSupport, which keeps its mode bits so reads or writes on a stream
 * not opened for them return 0. Opening always closes any previous file first.
 */
#include "vstgui/uidescription/cstream.h"

#include "vstgui/platform/platformsupport.h"

namespace VSTGUI {

bool OutputStream::operator<< (const std::string& text)
{
	// writeRaw counts in 32 bits, so a longer string is refused rather than cut short.
	if (text.size () > UINT32_MAX)
		return false;
	auto size = static_cast<uint32_t> (text.size ());
	// True only when every byte was written; an empty string writes 0 bytes and succeeds.
	return writeRaw (text.data (), size) == size;
}

bool OutputStream::operator<< (const char* text)
{
	if (!text)
		return false;
	return *this << std::string (text);
}

CFileStream::~CFileStream ()
{
	close ();
}

bool CFileStream::open (const char* path, int32_t mode)
{
	// A failed open therefore leaves the stream closed rather than still on the old file.
	close ();
	if (!path || !*path)
		return false;
	const bool read = (mode & kReadMode) != 0;
	const bool write = (mode & kWriteMode) != 0;
	if (!read && !write)
		return false;

	stream = PlatformSupport::openFile (path, read, write, (mode & kTruncateMode) != 0);
	if (!stream)
		return false;
	openMode = mode;
	return true;
}

void CFileStream::close ()
{
	if (stream)
	{
		std::fclose (stream);
		stream = nullptr;
	}
	openMode = 0;
}

uint32_t CFileStream::writeRaw (const void* buffer, uint32_t size)
{
	// A null buffer is accepted only together with a size of 0.
	if (!stream || !(openMode & kWriteMode) || (!buffer && size))
		return 0;
	return static_cast<uint32_t> (std::fwrite (buffer, 1, size, stream));
}

uint32_t CFileStream::readRaw (void* buffer, uint32_t size)
{
	if (!stream || !(openMode & kReadMode) || (!buffer && size))
		return 0;
	return static_cast<uint32_t> (std::fread (buffer, 1, size, stream));
}

int64_t CFileStream::seek (int64_t pos, SeekMode mode)
{
	if (!stream)
		return -1;
	int whence = SEEK_SET;
	if (mode == kSeekCurrent)
		whence = SEEK_CUR;
	else if (mode == kSeekEnd)
		whence = SEEK_END;
	if (!PlatformSupport::seekFile (stream, pos, whence))
		return -1;
	// The answer comes from tell, so seeking 0 from kSeekEnd yields the file's length.
	return tell ();
}

int64_t CFileStream::tell () const
{
	if (!stream)
		return -1;
	return PlatformSupport::tellFile (stream);
}

} // VSTGUI
