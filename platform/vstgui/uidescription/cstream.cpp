#include "vstgui/uidescription/cstream.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VSTGUI {

bool OutputStream::operator<< (const std::string& text)
{
	if (text.size () > UINT32_MAX)
		return false;
	auto size = static_cast<uint32_t> (text.size ());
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
	close ();
	if (!path || !*path)
		return false;
	const bool read = (mode & kReadMode) != 0;
	const bool write = (mode & kWriteMode) != 0;
	if (!read && !write)
		return false;

	int flags = O_CLOEXEC;
	const char* fmode = "rb";
	if (write)
	{
		flags |= (read ? O_RDWR : O_WRONLY) | O_CREAT;
		if (mode & kTruncateMode)
			flags |= O_TRUNC;
		fmode = read ? "r+b" : "wb";
	}
	else
	{
		flags |= O_RDONLY;
	}
	// open() rather than fopen(): fopen's "wb" always truncates, and an
	// existing file opened for writing without kTruncateMode keeps its bytes
	// (fdopen never truncates).
	int fd = ::open (path, flags, 0666);
	if (fd < 0)
		return false;
	stream = ::fdopen (fd, fmode);
	if (!stream)
	{
		::close (fd);
		return false;
	}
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
	if (fseeko (stream, static_cast<off_t> (pos), whence) != 0)
		return -1;
	return tell ();
}

int64_t CFileStream::tell () const
{
	if (!stream)
		return -1;
	return static_cast<int64_t> (ftello (stream));
}

} // VSTGUI
