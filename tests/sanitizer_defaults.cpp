// Defaults of the sanitizers for every test binary: leaks inside the system libraries that the
// program loads (Mesa's driver, Xlib, fontconfig) are not ours and end with the process; an
// undefined-behaviour report fails the test.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libGLX_mesa\n"
           "leak:libGLdispatch\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:swrast_dri\n"
           "leak:libX11\n"
           "leak:libfontconfig\n"
           "leak:libXft\n"
           "leak:libfreetype\n"
           "leak:libglapi\n"
           "leak:libdrm\n";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Mesa's driver is loaded with dlopen and keeps thread-local data; the leak checker's walk of
// such dynamic TLS blocks at exit reads a stale entry now and then and crashes (a fatal error
// after a passing test). Without the __tls_get_addr interception it does not walk them.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
