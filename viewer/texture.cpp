// The panorama texture: the built-in picture that fits the largest texture size is saved as a
// scratch bitmap, read back (scratch_bitmap.h) and uploaded; the matching quality banner is
// made visible. Every step that fails is skipped. Only a complete 24-bit block of rows goes up:
// a missing, short or tampered file gives an empty texture, never an overrun. The scratch file
// is shared by the copies of one user, so its whole round trip holds the lock on drive C:.
#include <exception>

#include "platform/files.h"
#include "platform/gl_api.h"
#include "viewer/form1.h"
#include "viewer/scratch_bitmap.h"
#include "viewer/skipping_failure.h"

bool TForm1::LoadGLTextures() {
    auto& gl = gl_api();
    GLint largest_size = 0;

    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest_size);
    // Other copies of this user (on another display) use the same scratch file: the round trip
    // runs as a whole under the lock on drive C:. Without the lock every step below fails as on
    // a missing drive, and the sphere goes without the panorama.
    const rt::files::LockedCRoot drive_c(kScratchLockWait);
    skipping_failure([&] { rt::files::kill(kScratchFile); });
    // A link, FIFO or file left where the folder belongs would fail every later step.
    skipping_failure([&] { rt::files::remove_leftover(kScratchFolder); });
    skipping_failure([&] { rt::files::rmdir(kScratchFolder); });
    skipping_failure([&] { rt::files::mkdir(kScratchFolder); });
    if (largest_size == 1024) {
        skipping_failure([&] { rt::save_picture(Foto_Kucuk.picture, kScratchFile); });
        skipping_failure([&] { Foto_Dusuk_Mesaj.set_visible(true); });
    } else {
        skipping_failure([&] { rt::save_picture(Foto_Buyuk.picture, kScratchFile); });
        skipping_failure([&] { Foto_Orta_Mesaj.set_visible(true); });
    }
    ScratchBitmap bitmap = read_scratch_bitmap(kScratchFile);

    texture_names.assign(2, 0);
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    texture_names[0] = static_cast<std::int32_t>(name);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // The buffer holds its rows one right behind the other, whatever the width: OpenGL's
    // default of rows starting on four-byte boundaries would read past its end at a width
    // whose row is no multiple of four bytes.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl.glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl.glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    // Anything but a complete block defines an empty image: the sphere stays untextured.
    const GLsizei width = bitmap.complete ? bitmap.info_header.biWidth : 0;
    const GLsizei height = bitmap.complete ? bitmap.info_header.biHeight : 0;
    gl.glTexImage2D(GL_TEXTURE_2D, 0, 3, width, height, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE,
                    bitmap.complete ? bitmap.pixels.data() : nullptr);
    // True only when the panorama went up: OpenGL refuses an image beyond its largest size.
    const bool result = bitmap.complete && width <= largest_size && height <= largest_size;

    skipping_failure([&] { rt::files::kill(kScratchFile); });
    skipping_failure([&] { rt::files::rmdir(kScratchFolder); });
    std::vector<unsigned char>().swap(bitmap.pixels);
    return result;
}
