#pragma once

// Resources linked into the binary (tarvik_embed_resources in CMake), found by
// name, ignoring case. Linux: build code registers each blob under its name at
// start-up. Windows: they are module resources of type "DATA", looked up with
// FindResource/LoadResource on the module handle (setModuleHandle; without one,
// the module that holds the layer); blobs registered at run time come first.
// Nothing is ever read from the file system.

#include "vstgui/base.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace VSTGUI {

class IPlatformBitmap;

// Registration keeps the pointer, not a copy: data must live as long as the
// process (linked-in bytes do). Registering a name again replaces the entry.
// Safe to call from static initialisers.
void registerEmbeddedResource (const char* name, const void* data, std::size_t size);
bool findEmbeddedResource (const char* name, const void*& data, std::size_t& size);
// Removes an entry (tests); false when the name is unknown.
bool unregisterEmbeddedResource (const char* name);

// Decoded images shared by everything in the process that shows the same
// picture (every editor of a plug-in type decodes each of its images once).
// The key names the source, e.g. a document and a bitmap in it. `decode`
// runs only when no live image has that key; it answers a new image or
// null. Answers the shared image, or null when decoding fails. An entry
// lives as long as its image: the registry holds no reference of its own,
// so the image is freed with its last user.
std::shared_ptr<IPlatformBitmap> acquireSharedImage (const std::string& key,
                                                     const std::function<std::shared_ptr<IPlatformBitmap> ()>& decode);
// Number of shared images alive (tests).
std::size_t getNumSharedImages ();

class CResourceDescription
{
public:
	enum Type
	{
		kUnknownType = 0,
		kIntegerType = 1,
		kStringType = 2
	};

	CResourceDescription () = default;
	CResourceDescription (int32 id) : type (kIntegerType), id (id) {}
	CResourceDescription (UTF8StringPtr name) : type (name ? kStringType : kUnknownType), name (name ? name : "") {}
	CResourceDescription (const std::string& name) : type (kStringType), name (name) {}

	Type getType () const { return type; }
	int32 getID () const { return id; }
	const std::string& getName () const { return name; }

	// Registry lookup by name (integer ids are never registered).
	bool load (const void*& data, std::size_t& size) const;

private:
	Type type {kUnknownType};
	int32 id {0};
	std::string name;
};

// Module handle: the module whose resources are found (Windows: its HINSTANCE;
// Linux finds them through the registry and keeps it only for the record).
void setModuleHandle (void* handle);
void* getModuleHandle ();

} // VSTGUI
