// RGB pictures: libjpeg decoding with its errors turned into exceptions, PPM input and output,
// PNG through ImageMagick.
#include "support/image.h"

#include "support/files.h"
#include "support/process.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <stdexcept>
#include <unistd.h>

namespace test {

std::array<uint8_t, 3> Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("pixel (" + std::to_string(x) + "," + std::to_string(y) +
                                ") outside a " + std::to_string(width) + "x" + std::to_string(height) +
                                " picture");
    size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

Image Image::crop(int x, int y, int w, int h) const {
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    Image part;
    if (x1 <= x0 || y1 <= y0) return part;
    part.width = x1 - x0;
    part.height = y1 - y0;
    part.rgb.reserve(static_cast<size_t>(part.width) * static_cast<size_t>(part.height) * 3);
    for (int row = y0; row < y1; ++row) {
        auto begin = rgb.begin() + (static_cast<ptrdiff_t>(row) * width + x0) * 3;
        part.rgb.insert(part.rgb.end(), begin, begin + static_cast<ptrdiff_t>(part.width) * 3);
    }
    return part;
}

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_error_exit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// A warning means damaged data that libjpeg would paper over; a reference picture must be whole.
void jpeg_emit_message(j_common_ptr info, int level) {
    if (level < 0) jpeg_error_exit(info);
}

// libjpeg reports errors by longjmp; nothing with a destructor lives in this frame, and the
// picture it fills belongs to the caller. Answers false with the message on failure.
bool decode_into(const unsigned char* data, size_t size, Image& image, char* message) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_error_exit;
    error.manager.emit_message = jpeg_emit_message;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", error.message);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image.width = static_cast<int>(info.output_width);
    image.height = static_cast<int>(info.output_height);
    image.rgb.resize(static_cast<size_t>(info.output_width) * info.output_height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.rgb.data() + static_cast<size_t>(info.output_scanline) * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

Image decode_jpeg_blob(std::span<const unsigned char> bytes) {
    Image image;
    char message[JMSG_LENGTH_MAX] = {};
    if (bytes.empty()) throw std::runtime_error("JPEG: no data");
    if (!decode_into(bytes.data(), bytes.size(), image, message))
        throw std::runtime_error(std::string("JPEG: ") + message);
    return image;
}

Image decode_jpeg_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("JPEG: cannot open " + path);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return decode_jpeg_blob(bytes);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(e.what()) + " (" + path + ")");
    }
}

void save_ppm(const Image& image, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

Image load_ppm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("PPM: cannot open " + path);
    // The header: magic, width, height, maxval, with '#' comments between the fields.
    auto field = [&]() -> std::string {
        std::string token;
        int c;
        while ((c = in.get()) != EOF) {
            if (c == '#') {
                while ((c = in.get()) != EOF && c != '\n') {}
                continue;
            }
            if (std::isspace(c)) {
                if (!token.empty()) break;
                continue;
            }
            token.push_back(static_cast<char>(c));
        }
        return token;
    };
    std::string magic = field();
    Image image;
    int maxval = 0;
    try {
        image.width = std::stoi(field());
        image.height = std::stoi(field());
        maxval = std::stoi(field());
    } catch (const std::logic_error&) {
        throw std::runtime_error("PPM: bad header in " + path);
    }
    if (magic != "P6" || image.width <= 0 || image.height <= 0 || maxval != 255)
        throw std::runtime_error("PPM: only 8-bit P6 files are read: " + path);
    image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    if (!in) throw std::runtime_error("PPM: cut short: " + path);
    return image;
}

std::string save_png(const Image& image, const std::string& path) {
    std::string ppm = path;
    if (ppm.size() >= 4 && ppm.compare(ppm.size() - 4, 4, ".png") == 0) ppm.resize(ppm.size() - 4);
    ppm += ".ppm";
    save_ppm(image, ppm);
    try {
        SpawnRequest request;
        request.executable = "convert";
        request.args = {ppm, "png:" + path};
        pid_t pid = spawn_process(request);
        auto status = wait_process(pid, std::chrono::seconds(60));
        if (!status) status = stop_process(pid);
        if (*status == 0 && access(path.c_str(), F_OK) == 0) {
            unlink(ppm.c_str());
            return path;
        }
    } catch (const std::runtime_error&) {
        // No convert here: the PPM stays.
    }
    return ppm;
}

}  // namespace test
