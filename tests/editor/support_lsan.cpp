// fontconfig keeps process-wide caches that it frees only in FcFini, which
// a library must not call (other code in the process may still use it). The
// leak checker of the sanitizer build is told to ignore them.

extern "C" __attribute__ ((visibility ("default"), used)) const char* __lsan_default_suppressions ()
{
	return "leak:libfontconfig.so\n";
}
