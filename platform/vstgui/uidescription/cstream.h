#pragma once

// Byte streams. CFileStream writes and reads files byte for byte: no line-end
// translation and no terminating zero after strings.

#include <cstdint>
#include <cstdio>
#include <string>

namespace VSTGUI {

class OutputStream
{
public:
	virtual ~OutputStream () = default;
	// Number of bytes written.
	virtual uint32_t writeRaw (const void* buffer, uint32_t size) = 0;

	// The string's bytes only; no terminating zero.
	bool operator<< (const std::string& text);
	bool operator<< (const char* text);
};

class InputStream
{
public:
	virtual ~InputStream () = default;
	// Number of bytes read.
	virtual uint32_t readRaw (void* buffer, uint32_t size) = 0;
};

class SeekableStream
{
public:
	enum SeekMode
	{
		kSeekSet,
		kSeekCurrent,
		kSeekEnd
	};

	virtual ~SeekableStream () = default;
	// New position, or -1 on failure.
	virtual int64_t seek (int64_t pos, SeekMode mode) = 0;
	virtual int64_t tell () const = 0;
	virtual bool rewind () { return seek (0, kSeekSet) == 0; }
};

class CFileStream : public OutputStream, public InputStream, public SeekableStream
{
public:
	enum
	{
		kReadMode = 1 << 0,
		kWriteMode = 1 << 1,
		kTruncateMode = 1 << 2,
	};

	CFileStream () = default;
	~CFileStream () override;
	CFileStream (const CFileStream&) = delete;
	CFileStream& operator= (const CFileStream&) = delete;

	// Read: the file must exist. Write: created when missing; kept unless
	// kTruncateMode is given, and then the position starts at its start.
	bool open (const char* path, int32_t mode);
	bool isOpen () const { return stream != nullptr; }
	void close ();

	uint32_t writeRaw (const void* buffer, uint32_t size) override;
	uint32_t readRaw (void* buffer, uint32_t size) override;
	int64_t seek (int64_t pos, SeekMode mode) override;
	int64_t tell () const override;

private:
	std::FILE* stream {nullptr};
	int32_t openMode {0};
};

} // VSTGUI
