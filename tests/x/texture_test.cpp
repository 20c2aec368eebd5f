// The panorama texture on a real context under this binary's Xvfb, with a temporary C: root:
// which picture is uploaded and which banner is shown for each largest texture size, what the
// upload receives and what the texture holds afterwards (row 0 the picture's bottom row, blue
// first in the upload), and the scratch folder on disk before, during and after the load,
// including folders that cannot be written, a missing C: root, planted links and FIFOs, and
// the lock on drive C: that another copy holds.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/forms.h"
#include "platform/gl_api.h"
#include "support/gl_recorder.h"
#include "support/image.h"
#include "support/program.h"
#include "support/files.h"
#include "support/wait.h"
#include "support/xclient.h"
#include "viewer/form1.h"

namespace fs = std::filesystem;

namespace {

const char* const kFolder = "TelvaraPanorama";
const char* const kFile = "TelvaraPanorama/panorama.bmp";

// What one glTexImage2D call received, with the bytes behind its pixel pointer.
struct Upload {
    GLenum target = 0;
    GLint level = -1, internal_format = 0, border = -1;
    GLsizei width = -1, height = -1;
    GLenum format = 0, type = 0;
    std::vector<unsigned char> bytes;
    bool had_pixels = false;
    bool scratch_file_present = false;  // on disk while the upload ran
};

// The upload hook sits on top of the recorder's: it keeps the pixels and, like an OpenGL
// whose largest texture size is `limit`, refuses larger images (no image is defined).
std::vector<Upload> uploads;
std::optional<GLint> limit;
std::string scratch_file_on_disk;
void (*recorder_upload)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*);

// How far behind the pointer OpenGL reads an image of three-byte pixels, by the context's
// unpack state: rows start on `alignment` boundaries.
std::size_t bytes_the_upload_reads(GLsizei width, GLsizei height) {
    GLint alignment = 4, row_length = 0, skip_rows = 0, skip_pixels = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skip_rows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skip_pixels);
    const std::size_t row = std::size_t(row_length > 0 ? row_length : width) * 3;
    const std::size_t stride = (row + std::size_t(alignment) - 1) / std::size_t(alignment) * std::size_t(alignment);
    return std::size_t(skip_rows + height - 1) * stride + std::size_t(skip_pixels + width) * 3;
}

void capturing_upload(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                      GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    Upload u{target, level, internal_format, border, width, height, format, type, {}, pixels != nullptr,
             fs::exists(fs::symlink_status(scratch_file_on_disk))};
    if (pixels && width > 0 && height > 0) {
        // Read here as OpenGL will read it, so that the sanitizer build catches an overrun that
        // Mesa's own, uninstrumented code would not report.
        const auto* p = static_cast<const unsigned char*>(pixels);
        u.bytes.assign(p, p + bytes_the_upload_reads(width, height));
    }
    uploads.push_back(std::move(u));
    test::GlRecorder* recorder = test::GlRecorder::active;
    const bool forward = recorder->forward;
    if (limit && (width > *limit || height > *limit)) recorder->forward = false;
    recorder_upload(target, level, internal_format, width, height, border, format, type, pixels);
    recorder->forward = forward;
}

// A picture as the scratch bitmap stores it: bottom row first, blue, green, red.
std::vector<unsigned char> as_bitmap_rows(const test::Image& image) {
    std::vector<unsigned char> rows;
    rows.reserve(image.rgb.size());
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.rgb.data() + (std::size_t(y) * image.width + x) * 3;
            rows.insert(rows.end(), {p[2], p[1], p[0]});
        }
    return rows;
}

// The same bottom-up, in red, green, blue order, as glGetTexImage gives it back.
std::vector<unsigned char> as_texture_rows(const test::Image& image) {
    std::vector<unsigned char> rows;
    rows.reserve(image.rgb.size());
    const std::size_t stride = std::size_t(image.width) * 3;
    for (int y = image.height - 1; y >= 0; --y)
        rows.insert(rows.end(), image.rgb.begin() + y * stride, image.rgb.begin() + (y + 1) * stride);
    return rows;
}

const test::Image& reference(const char* name) {
    static std::map<std::string, test::Image> pictures;
    auto& picture = pictures[name];
    if (picture.empty()) picture = test::decode_jpeg_file(std::string(test::source_dir) + "/assets/" + name);
    return picture;
}

// Where two byte blocks first differ, for a readable failure.
::testing::AssertionResult same_bytes(const std::vector<unsigned char>& got, const std::vector<unsigned char>& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " bytes instead of " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return ::testing::AssertionFailure() << "first difference at byte " << i << " (pixel " << i / 3
                                                 << "): " << int(got[i]) << " instead of " << int(want[i]);
    return ::testing::AssertionSuccess();
}

struct TextureLevel {
    GLint width = -1, height = -1;
};
TextureLevel bound_texture_level() {
    TextureLevel level;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &level.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &level.height);
    return level;
}

using test::listing;

class TextureTest : public ::testing::Test {
protected:
    test::TempCRoot root;
    test::EndCatcher end_catcher;
    test::GlRecorder recorder{true};

    void SetUp() override {
        uploads.clear();
        limit.reset();
        scratch_file_on_disk = root / kFile;
        recorder_upload = gl_api().glTexImage2D;
        gl_api().glTexImage2D = capturing_upload;
    }

    // The largest texture size that the recorder answers and the upload hook enforces.
    void play_largest_size(GLint size) {
        recorder.max_texture_size = size;
        limit = size;
    }

    // The viewer as the program starts it: loaded (set-up and texture) and shown.
    void start_viewer() {
        Form1.show();
        rt::pump_messages(100);
    }

    static bool on_screen(rt::Control& control) {
        test::XClient client;
        return client.is_viewable(control.window());
    }
};

// --- the largest texture size picks the picture and the banner --------------------------

struct SizeCase {
    GLint largest;
    int picture_size;    // 1024: Foto_Kucuk, 2048: Foto_Buyuk
    bool low_banner;     // Foto_Dusuk_Mesaj instead of Foto_Orta_Mesaj
    bool textured;       // false: OpenGL refuses the image
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << "largest size " << c.largest; }

class LargestTextureSize : public TextureTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LargestTextureSize, PicksThePictureAndTheBannerAndUploadsWhatFits) {
    const SizeCase c = GetParam();
    play_largest_size(c.largest);
    start_viewer();

    ASSERT_GE(recorder.count("glGetIntegerv"), 1u);
    EXPECT_EQ(recorder.of("glGetIntegerv").front().args.at(0), GL_MAX_TEXTURE_SIZE);
    ASSERT_EQ(uploads.size(), 1u);
    const Upload& u = uploads[0];
    EXPECT_EQ(u.target, GLenum(GL_TEXTURE_2D));
    EXPECT_EQ(u.level, 0);
    EXPECT_EQ(u.internal_format, 3);
    EXPECT_EQ(u.width, c.picture_size);
    EXPECT_EQ(u.height, c.picture_size);
    EXPECT_EQ(u.border, 0);
    EXPECT_EQ(u.format, GLenum(GL_BGR_EXT));
    EXPECT_EQ(u.type, GLenum(GL_UNSIGNED_BYTE));
    EXPECT_TRUE(same_bytes(u.bytes, as_bitmap_rows(reference(c.picture_size == 1024 ? "foto_kucuk.jpg" : "foto_buyuk.jpg"))));

    EXPECT_EQ(Form1.Foto_Dusuk_Mesaj.visible(), c.low_banner);
    EXPECT_EQ(Form1.Foto_Orta_Mesaj.visible(), !c.low_banner);
    EXPECT_EQ(on_screen(Form1.Foto_Dusuk_Mesaj), c.low_banner);
    EXPECT_EQ(on_screen(Form1.Foto_Orta_Mesaj), !c.low_banner);
    EXPECT_FALSE(Form1.Foto_Buyuk.visible());
    EXPECT_FALSE(Form1.Foto_Kucuk.visible());

    ASSERT_EQ(Form1.texture_names.size(), 2u);
    EXPECT_NE(Form1.texture_names[0], 0);
    EXPECT_EQ(Form1.texture_names[1], 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, Form1.texture_names[0]);
    const TextureLevel level = bound_texture_level();
    EXPECT_EQ(level.width, c.textured ? c.picture_size : 0);
    EXPECT_EQ(level.height, c.textured ? c.picture_size : 0);

    // The set-up ignores the answer; a second load answers it: true only when the panorama
    // went up.
    EXPECT_EQ(Form1.LoadGLTextures(), c.textured);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].width, c.picture_size);
    EXPECT_EQ(bound_texture_level().width, c.textured ? c.picture_size : 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargestTextureSize,
                         ::testing::Values(SizeCase{512, 2048, false, false}, SizeCase{1024, 1024, true, true},
                                           SizeCase{2048, 2048, false, true}, SizeCase{4096, 2048, false, true},
                                           SizeCase{16384, 2048, false, true}),
                         [](const auto& size) { return "Largest" + std::to_string(size.param.largest); });

// --- orientation ------------------------------------------------------------------------

TEST_F(TextureTest, TextureRowZeroIsThePicturesBottomRow) {
    start_viewer();
    ASSERT_EQ(uploads.size(), 1u);
    const test::Image& picture = reference("foto_buyuk.jpg");
    // The upload gets the bitmap's rows: bottom row first, blue first.
    ASSERT_EQ(uploads[0].bytes.size(), picture.rgb.size());
    const auto bottom_left = picture.at(0, picture.height - 1);
    EXPECT_EQ(uploads[0].bytes[0], bottom_left[2]);
    EXPECT_EQ(uploads[0].bytes[1], bottom_left[1]);
    EXPECT_EQ(uploads[0].bytes[2], bottom_left[0]);

    // The texture itself, read back from the context: row 0 (t = 0) is the bottom row.
    ASSERT_EQ(bound_texture_level().width, 2048);
    std::vector<unsigned char> texture(std::size_t(2048) * 2048 * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texture.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(same_bytes(texture, as_texture_rows(picture)));
}

// A picture whose rows are no multiple of four bytes: the read-back holds them back to back,
// and the texture must hold just those bytes, none read from beyond the buffer's end (which the
// sanitizer build stops at).
TEST_F(TextureTest, AnOddWidthGoesUpAsTheBufferHoldsIt) {
    rt::Pixels odd{5, 3, {}};
    for (int i = 0; i < 5 * 3 * 3; ++i) odd.rgb.push_back(static_cast<std::uint8_t>(10 + 5 * i));
    Form1.Foto_Buyuk.picture = rt::Picture::from_pixels(odd);
    start_viewer();
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].width, 5);
    ASSERT_EQ(uploads[0].height, 3);
    ASSERT_EQ(uploads[0].bytes.size(), 5u * 3 * 3) << "OpenGL reads other bytes than the buffer's";
    ASSERT_EQ(bound_texture_level().width, 5);

    std::vector<unsigned char> texture(uploads[0].bytes.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR_EXT, GL_UNSIGNED_BYTE, texture.data());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(same_bytes(texture, uploads[0].bytes));
}

// --- the scratch folder on disk ---------------------------------------------------------

TEST_F(TextureTest, TheScratchFileLivesOnlyDuringTheLoadAndTheEmptyFolderGoesWithIt) {
    start_viewer();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].scratch_file_present) << "the scratch file is deleted only after the upload";
    EXPECT_TRUE(listing(root.path()).empty()) << "left behind: " << *listing(root.path()).begin();
    EXPECT_EQ(bound_texture_level().width, 2048);
}

TEST_F(TextureTest, AStaleScratchFileIsDeletedBeforeTheSave) {
    // A tiny bitmap of an earlier run: read back instead of the panorama if it stayed.
    fs::create_directory(root / kFolder);
    std::string stale(54, '\0');
    stale[0] = 'B', stale[1] = 'M', stale[18] = 1, stale[22] = 1, stale[26] = 1, stale[28] = 24;
    stale += "\x10\x20\x30";
    test::write_file(root / kFile, stale);

    start_viewer();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].width, 2048);
    EXPECT_TRUE(same_bytes(uploads[0].bytes, as_bitmap_rows(reference("foto_buyuk.jpg"))));
    EXPECT_TRUE(listing(root.path()).empty());
}

TEST_F(TextureTest, AScratchFolderHoldingOtherFilesStaysWithThemUntouched) {
    fs::create_directory(root / kFolder);
    test::write_file(root / "TelvaraPanorama/notes.txt", "not the loader's");
    fs::create_directory(root / "TelvaraPanorama/sub");
    test::write_file(root / "TelvaraPanorama/sub/deep.txt", "nor this");
    test::write_file(root / kFile, "stale");
    ::chmod((root / "TelvaraPanorama/notes.txt").c_str(), 0640);
    std::set<std::string> before = listing(root.path());
    before.erase(root / kFile + " = stale");

    start_viewer();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].scratch_file_present);
    EXPECT_EQ(bound_texture_level().width, 2048);
    EXPECT_EQ(listing(root.path()), before);  // the scratch file gone, all else as it was
    struct stat st {};
    ASSERT_EQ(::stat((root / "TelvaraPanorama/notes.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Set-ups in which the scratch bitmap cannot be written or read back. The panorama is then
// missing: the sphere is drawn untextured, the banner is shown all the same, the viewer runs
// on, and the loader says it failed.
struct Unwritable {
    const char* what;
    std::function<void(const test::TempCRoot&)> arrange;
};

class UnwritableScratch : public TextureTest, public ::testing::WithParamInterface<int> {};

const Unwritable kUnwritable[] = {
    {"the C: root is missing", [](const test::TempCRoot& r) { fs::remove(r.path()); }},
    // Only in a root of the user's own that is closed to others is such an entry a leftover.
    {"a file stands where the folder belongs in a root open to others",
     [](const test::TempCRoot& r) {
         test::write_file(r / kFolder, "in the way");
         ::chmod(r.path().c_str(), 0755);
     }},
    {"a folder that holds files stands where the scratch file belongs",
     [](const test::TempCRoot& r) {
         fs::create_directories(r / kFile);
         test::write_file(r / kFile + "/inside.txt", "not the loader's");
     }},
};

TEST_P(UnwritableScratch, LeavesTheSphereUntexturedAndTheBannerShown) {
    const Unwritable& c = kUnwritable[GetParam()];
    SCOPED_TRACE(c.what);
    c.arrange(root);
    const bool root_exists = fs::exists(root.path());
    const std::set<std::string> before = root_exists ? listing(root.path()) : std::set<std::string>{};

    start_viewer();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].width, 0);
    EXPECT_EQ(uploads[0].height, 0);
    EXPECT_EQ(bound_texture_level().width, 0);
    EXPECT_TRUE(Form1.Foto_Orta_Mesaj.visible());
    EXPECT_TRUE(on_screen(Form1.Foto_Orta_Mesaj));
    EXPECT_EQ(fs::exists(root.path()), root_exists);
    if (root_exists) {
        EXPECT_EQ(listing(root.path()), before);
    }

    // The viewer runs on: it keeps handling its messages and draws the sphere in its plain
    // white, away from the banner in the middle (once the server has shown what it drew).
    test::XClient client;
    const std::pair<int, int> points[] = {{100, 100}, {900, 650}, {512, 600}};
    test::Image screen;
    test::wait_until(
        [&] {
            rt::pump_messages(20);
            screen = client.screenshot();
            for (auto [x, y] : points)
                if (screen.at(x, y) != std::array<std::uint8_t, 3>{255, 255, 255}) return false;
            return true;
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(Form1.loaded());
    for (auto [x, y] : points)
        EXPECT_EQ(screen.at(x, y), (std::array<std::uint8_t, 3>{255, 255, 255})) << "at " << x << "," << y;
    EXPECT_FALSE(Form1.LoadGLTextures());
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableScratch, ::testing::Range(0, int(std::size(kUnwritable))),
                         [](const auto& index) {
                             std::string name;
                             for (char ch : std::string(kUnwritable[index.param].what))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

TEST_F(TextureTest, AFolderThatMayNotBeWrittenLeavesTheSphereUntexturedAndItsFilesUntouched) {
    start_viewer();  // a normal start first; the second load meets the closed folder
    ASSERT_EQ(bound_texture_level().width, 2048);
    uploads.clear();
    fs::create_directory(root / kFolder);
    test::write_file(root / "TelvaraPanorama/other.txt", "keeps the folder");
    ASSERT_EQ(::chmod((root / kFolder).c_str(), 0500), 0);
    const std::set<std::string> before = listing(root.path());
    // Root writes into any folder; as a plain user's the loader meets the folder's mode. The
    // file-system user id is the calling thread's own, and dropping it drops the override.
    const bool as_root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    if (as_root) {
        for (const std::string& path : {root.path(), root / kFolder, root / "TelvaraPanorama/other.txt"})
            ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
        ::setfsuid(nobody);
        ::setfsgid(nobody);
    }
    const bool result = Form1.LoadGLTextures();
    if (as_root) {
        ::setfsuid(0);
        ::setfsgid(0);
    }

    EXPECT_FALSE(result);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].width, 0);
    EXPECT_EQ(bound_texture_level().width, 0);
    EXPECT_TRUE(Form1.Foto_Orta_Mesaj.visible());
    EXPECT_EQ(listing(root.path()), before);
    ::chmod((root / kFolder).c_str(), 0700);  // so that the fixture can clean up
}

TEST_F(TextureTest, AFullDiskLeavesTheSphereUntexturedAndNoPartFile) {
    start_viewer();  // a normal start first; the second load meets the full disk
    ASSERT_EQ(bound_texture_level().width, 2048);
    uploads.clear();
    // A file size limit makes the save fail part way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool result = Form1.LoadGLTextures();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(result);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].width, 0);
    EXPECT_FALSE(uploads[0].scratch_file_present);
    EXPECT_EQ(bound_texture_level().width, 0);
    EXPECT_TRUE(listing(root.path()).empty());
}

// --- links planted under the C: root are never followed ----------------------------------

TEST_F(TextureTest, ALinkAtTheScratchFilesNameIsRemovedNotFollowed) {
    test::TempDir outside;
    test::write_file(outside / "target.bmp", "outside the root");
    fs::create_directory(root / kFolder);
    test::write_file(root / "TelvaraPanorama/keep.txt", "keeps the folder");
    fs::create_symlink(outside / "target.bmp", root / kFile);
    const std::set<std::string> outside_before = listing(outside.path());

    start_viewer();
    EXPECT_EQ(listing(outside.path()), outside_before);
    // The link went as a stale scratch file goes, and the panorama was written in its place.
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].width, 2048);
    EXPECT_EQ(bound_texture_level().width, 2048);
    EXPECT_EQ(listing(root.path()), (std::set<std::string>{root / kFolder, root / "TelvaraPanorama/keep.txt = keeps the folder"}));

    // A dangling link to a name outside: nothing is created there either.
    fs::create_symlink(outside / "made.bmp", root / kFile);
    EXPECT_TRUE(Form1.LoadGLTextures());
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "made.bmp")));
    EXPECT_EQ(listing(outside.path()), outside_before);
}

// What stands where the scratch folder belongs in a root that others may write may be theirs:
// it is neither removed nor followed, and the loader goes without the panorama. (In the user's
// own root the same entries are leftovers, removed as the end-to-end tests show.)
struct NotOurs {
    const char* what;
    std::function<void(const std::string& at, const test::TempDir& outside)> make;
};

const NotOurs kNotOurs[] = {
    {"link to a folder outside",
     [](const std::string& at, const test::TempDir& outside) { fs::create_directory_symlink(outside.path(), at); }},
    {"FIFO", [](const std::string& at, const test::TempDir&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
};

TEST_F(TextureTest, WhatStandsAtTheFoldersNameInARootOpenToOthersIsNeitherRemovedNorEntered) {
    start_viewer();  // a normal start first; the loads below meet the entries
    ASSERT_EQ(bound_texture_level().width, 2048);
    for (const NotOurs& c : kNotOurs) {
        SCOPED_TRACE(c.what);
        test::TempDir outside;
        test::write_file(outside / "panorama.bmp", "outside the root");
        test::write_file(outside / "other.txt", "also outside");
        c.make(root / kFolder, outside);
        ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
        const std::set<std::string> outside_before = listing(outside.path());
        const std::set<std::string> root_before = listing(root.path());
        uploads.clear();

        EXPECT_FALSE(Form1.LoadGLTextures());
        EXPECT_EQ(listing(outside.path()), outside_before);
        EXPECT_EQ(listing(root.path()), root_before);
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].width, 0);
        EXPECT_EQ(bound_texture_level().width, 0);
        EXPECT_TRUE(Form1.Foto_Orta_Mesaj.visible());

        // The same entry in the root closed again is a leftover: it goes, and what a link
        // pointed at stays as it was.
        ASSERT_EQ(::chmod(root.path().c_str(), 0700), 0);
        EXPECT_TRUE(Form1.LoadGLTextures());
        EXPECT_EQ(listing(outside.path()), outside_before);
        EXPECT_TRUE(listing(root.path()).empty()) << *listing(root.path()).begin();
    }
}

// Another copy of this user holds drive C: (its round trip through the scratch file runs, or it
// is stuck): the loader waits a bounded time, then goes on without the panorama and touches
// nothing on the drive; once the lock is free, the next load has the panorama.
TEST_F(TextureTest, AnotherCopysLockOnDriveCLeavesTheSphereUntexturedAfterABoundedWait) {
    start_viewer();
    ASSERT_EQ(bound_texture_level().width, 2048);
    uploads.clear();
    test::write_file(root / "other.txt", "not the loader's");
    const std::set<std::string> before = listing(root.path());
    const int other_copy = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other_copy, 0);
    ASSERT_EQ(::flock(other_copy, LOCK_EX | LOCK_NB), 0);

    EXPECT_FALSE(Form1.LoadGLTextures());
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].width, 0);
    EXPECT_FALSE(uploads[0].scratch_file_present);
    EXPECT_EQ(bound_texture_level().width, 0);
    EXPECT_TRUE(Form1.Foto_Orta_Mesaj.visible());
    EXPECT_EQ(listing(root.path()), before);

    ::close(other_copy);
    EXPECT_TRUE(Form1.LoadGLTextures());
    EXPECT_EQ(bound_texture_level().width, 2048);
    EXPECT_EQ(listing(root.path()), before);
    // The lock went with the load: another copy can take it now.
    const int next_copy = ::open(root.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(::flock(next_copy, LOCK_EX | LOCK_NB), 0);
    ::close(next_copy);
}

}  // namespace
