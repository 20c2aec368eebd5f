// HKEY_CURRENT_USER as a REGEDIT4 text file: parsing, the open-key table, the three query
// calls and the atomic writer. The parser accepts exactly what the writer produces plus what a
// careful hand edit yields (CRLF line ends, blank lines, sections in any order, the same
// section twice); anything else makes the whole file unreadable rather than half understood.
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "platform/base_folder.h"
#include "platform/files.h"

namespace {

// A bigger file is not one of ours: refusing it keeps a stray huge file from eating memory.
constexpr std::size_t max_file_bytes = 1u << 20;
// Longer lines are refused for the same reason; our own lines are far shorter.
constexpr std::size_t max_line_bytes = 16384;
constexpr std::string_view header = "REGEDIT4";
constexpr std::string_view root_name = "HKEY_CURRENT_USER";

struct Value {
    std::string name;  // empty: the key's default value, "@" in the file
    DWORD type = REG_SZ;
    std::string text;
    std::uint32_t number = 0;
};

struct Key {
    std::vector<std::string> path;  // components below HKEY_CURRENT_USER, as written
    std::vector<Value> values;
};

struct Hive {
    std::vector<Key> keys;  // in the order of first appearance in the file
};

struct OpenKey {
    std::vector<std::string> path;
    DWORD access = 0;
    std::vector<Value> values;  // as the file held them when the key was opened
};

rt::registry::CallObserver call_observer = nullptr;
std::map<HKEY, OpenKey> open_keys;
HKEY next_handle = 0x100;

void observe(const char* call) {
    if (call_observer) call_observer(call);
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

bool same_path(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_name(a[i], b[i])) return false;
    return true;
}

bool is_prefix(const std::vector<std::string>& prefix, const std::vector<std::string>& path) {
    if (prefix.size() > path.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (!same_name(prefix[i], path[i])) return false;
    return true;
}

// Splits "a\b\c" into its components; an empty component (a doubled, leading or trailing
// separator) names no key.
std::optional<std::vector<std::string>> split_path(std::string_view text) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\\', start);
        std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty()) return std::nullopt;
        parts.emplace_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// ---- parsing -------------------------------------------------------------------------------

// Reads a quoted text at text[pos] ('"' there), with \\ and \" as the only escapes.
std::optional<std::string> parse_quoted(std::string_view text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\') {
            if (++pos >= text.size() || (text[pos] != '\\' && text[pos] != '"')) return std::nullopt;
            c = text[pos];
        }
        out += c;
    }
    return std::nullopt;  // no closing quote: a cut-off line
}

std::optional<std::uint32_t> parse_dword(std::string_view digits) {
    if (digits.size() != 8) return std::nullopt;
    std::uint32_t number = 0;
    for (char c : digits) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        number = number << 4 | digit;
    }
    return number;
}

std::optional<Value> parse_value_line(std::string_view line) {
    Value value;
    std::size_t pos = 0;
    if (line.substr(0, 2) == "@=") {
        pos = 1;
    } else {
        auto name = parse_quoted(line, pos);
        if (!name || name->empty()) return std::nullopt;
        value.name = *name;
    }
    if (pos >= line.size() || line[pos] != '=') return std::nullopt;
    ++pos;
    std::string_view rest = line.substr(pos);
    if (!rest.empty() && rest[0] == '"') {
        std::size_t text_pos = pos;
        auto text = parse_quoted(line, text_pos);
        if (!text || text_pos != line.size()) return std::nullopt;
        value.type = REG_SZ;
        value.text = *text;
        return value;
    }
    constexpr std::string_view dword_prefix = "dword:";
    if (rest.size() > dword_prefix.size() && same_name(rest.substr(0, dword_prefix.size()), dword_prefix)) {
        auto number = parse_dword(rest.substr(dword_prefix.size()));
        if (!number) return std::nullopt;
        value.type = REG_DWORD;
        value.number = *number;
        return value;
    }
    return std::nullopt;
}

// "[HKEY_CURRENT_USER\a\b]" -> {"a", "b"}; a section of another root is not ours.
std::optional<std::vector<std::string>> parse_section_line(std::string_view line) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
    std::string_view name = line.substr(1, line.size() - 2);
    if (name.size() < root_name.size() || !same_name(name.substr(0, root_name.size()), root_name))
        return std::nullopt;
    name.remove_prefix(root_name.size());
    if (name.empty()) return std::vector<std::string>{};
    if (name[0] != '\\') return std::nullopt;
    return split_path(name.substr(1));
}

Key& find_or_add_key(Hive& hive, const std::vector<std::string>& path) {
    for (Key& key : hive.keys)
        if (same_path(key.path, path)) return key;
    hive.keys.push_back(Key{path, {}});
    return hive.keys.back();
}

void put_value(Key& key, Value value) {
    for (Value& existing : key.values) {
        if (same_name(existing.name, value.name)) {
            existing = std::move(value);
            return;
        }
    }
    key.values.push_back(std::move(value));
}

std::optional<Hive> parse(std::string_view content) {
    if (content.find('\0') != std::string_view::npos) return std::nullopt;
    Hive hive;
    Key* current = nullptr;
    bool first = true;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() > max_line_bytes) return std::nullopt;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            if (line != header) return std::nullopt;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        if (line[0] == '[') {
            auto path = parse_section_line(line);
            if (!path) return std::nullopt;
            current = &find_or_add_key(hive, *path);
            continue;
        }
        if (!current) return std::nullopt;
        auto value = parse_value_line(line);
        if (!value) return std::nullopt;
        put_value(*current, std::move(*value));
    }
    if (first) return std::nullopt;  // an empty file is not a REGEDIT4 file
    return hive;
}

// ---- the file ------------------------------------------------------------------------------

std::string config_home() { return rt::base_folder("XDG_CONFIG_HOME", ".config"); }

struct Loaded {
    LONG error = ERROR_SUCCESS;
    Hive hive;
};

// Reads and parses the file; a missing file is an empty registry.
Loaded load() {
    Loaded loaded;
    std::string path = rt::registry::file_path();
    if (path.empty()) {
        loaded.error = ERROR_CANTREAD;
        return loaded;
    }
    // O_NONBLOCK so that a pipe planted at the name cannot hang the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) loaded.error = ERROR_CANTREAD;
        return loaded;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        loaded.error = ERROR_CANTREAD;
        return loaded;
    }
    if (static_cast<std::uint64_t>(info.st_size) > max_file_bytes) {
        ::close(fd);
        loaded.error = ERROR_REGISTRY_CORRUPT;
        return loaded;
    }
    // Read until the end rather than trusting st_size, but never beyond the bound.
    std::string content;
    char chunk[8192];
    while (true) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            loaded.error = ERROR_CANTREAD;
            return loaded;
        }
        if (got == 0) break;
        content.append(chunk, static_cast<std::size_t>(got));
        if (content.size() > max_file_bytes) {
            ::close(fd);
            loaded.error = ERROR_REGISTRY_CORRUPT;
            return loaded;
        }
    }
    ::close(fd);
    auto hive = parse(content);
    if (!hive) {
        loaded.error = ERROR_REGISTRY_CORRUPT;
        return loaded;
    }
    loaded.hive = std::move(*hive);
    return loaded;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string serialise(const Hive& hive) {
    std::string out = std::string(header) + "\n";
    for (const Key& key : hive.keys) {
        out += "\n[";
        out += root_name;
        for (const std::string& part : key.path) out += "\\" + part;
        out += "]\n";
        for (const Value& value : key.values) {
            out += value.name.empty() ? std::string("@") : quoted(value.name);
            out += '=';
            if (value.type == REG_DWORD) {
                char digits[16];
                std::snprintf(digits, sizeof digits, "dword:%08x", static_cast<unsigned>(value.number));
                out += digits;
            } else {
                out += quoted(value.text);
            }
            out += '\n';
        }
    }
    return out;
}

bool make_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}


// A reader sees either the old file or the new one, never a part.
LONG store_file(const std::string& content) {
    std::string home = config_home();
    if (home.empty()) return ERROR_CANTWRITE;
    std::string folder = home + "/telvara";
    if (!make_folder(home) || !make_folder(folder)) return ERROR_CANTWRITE;
    int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return ERROR_CANTWRITE;
    const bool replaced = rt::files::replace_file(folder_fd, "registry.reg", 0600, [&](int fd) {
        return rt::files::write_all(fd, content.data(), content.size());
    });
    ::close(folder_fd);
    return replaced ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

bool storable(std::string_view text) { return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos; }

}  // namespace

LONG RegOpenKeyExA(HKEY root, const char* sub_key, DWORD /*options*/, DWORD access, HKEY* result) {
    observe("RegOpenKeyExA");
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    std::vector<std::string> path;
    if (root == HKEY_CURRENT_USER) {
        // the root of the file
    } else if (root >= HKEY_CLASSES_ROOT && root <= HKEY_DYN_DATA) {
        return ERROR_FILE_NOT_FOUND;
    } else if (auto it = open_keys.find(root); it != open_keys.end()) {
        path = it->second.path;
    } else {
        return ERROR_INVALID_HANDLE;
    }
    auto below = split_path(sub_key ? std::string_view(sub_key) : std::string_view());
    if (!below) return ERROR_FILE_NOT_FOUND;
    path.insert(path.end(), below->begin(), below->end());

    Loaded loaded = load();
    if (loaded.error != ERROR_SUCCESS) return loaded.error;
    // A key exists when a section names it or one below it; the root always exists.
    bool exists = path.empty();
    std::vector<Value> values;
    for (const Key& key : loaded.hive.keys) {
        if (same_path(key.path, path)) {
            exists = true;
            values = key.values;
        } else if (is_prefix(path, key.path)) {
            exists = true;
        }
    }
    if (!exists) return ERROR_FILE_NOT_FOUND;
    HKEY handle = next_handle;
    next_handle += 4;
    open_keys[handle] = OpenKey{std::move(path), access, std::move(values)};
    *result = handle;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type,
                      unsigned char* data, DWORD* size) {
    observe("RegQueryValueExA");
    if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
    std::vector<Value> root_values;
    const std::vector<Value>* values = nullptr;
    if (key == HKEY_CURRENT_USER) {
        Loaded loaded = load();
        if (loaded.error != ERROR_SUCCESS) return loaded.error;
        for (const Key& k : loaded.hive.keys)
            if (k.path.empty()) root_values = k.values;
        values = &root_values;
    } else if (key >= HKEY_CLASSES_ROOT && key <= HKEY_DYN_DATA) {
        return ERROR_FILE_NOT_FOUND;
    } else if (auto it = open_keys.find(key); it != open_keys.end()) {
        if (!(it->second.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        values = &it->second.values;
    } else {
        return ERROR_INVALID_HANDLE;
    }
    std::string_view name = value_name ? value_name : "";
    const Value* found = nullptr;
    for (const Value& value : *values)
        if (same_name(value.name, name)) found = &value;
    if (!found) return ERROR_FILE_NOT_FOUND;

    std::string bytes;
    if (found->type == REG_DWORD) {
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((found->number >> shift) & 0xff);
    } else {
        bytes = found->text;
        bytes += '\0';
    }
    if (type) *type = found->type;
    DWORD needed = static_cast<DWORD>(bytes.size());
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, bytes.data(), bytes.size());
    }
    if (size) *size = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    observe("RegCloseKey");
    if (key >= HKEY_CLASSES_ROOT && key <= HKEY_DYN_DATA) return ERROR_SUCCESS;
    return open_keys.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace rt::registry {

std::string file_path() {
    std::string home = config_home();
    return home.empty() ? home : home + "/telvara/registry.reg";
}

LONG write_values(std::string_view sub_key, const std::vector<Change>& changes) {
    auto path = split_path(sub_key);
    if (!path || !storable(sub_key) || sub_key.find(']') != std::string_view::npos)
        return ERROR_INVALID_PARAMETER;
    for (const Change& change : changes)
        if (!storable(change.name) || !storable(change.text)) return ERROR_INVALID_PARAMETER;
    Loaded loaded = load();
    if (loaded.error != ERROR_SUCCESS) return loaded.error;
    Key& key = find_or_add_key(loaded.hive, *path);
    for (const Change& change : changes) {
        switch (change.kind) {
        case Change::Kind::set_text:
            put_value(key, Value{change.name, REG_SZ, change.text, 0});
            break;
        case Change::Kind::set_dword:
            put_value(key, Value{change.name, REG_DWORD, {}, change.number});
            break;
        case Change::Kind::remove:
            std::erase_if(key.values, [&](const Value& v) { return same_name(v.name, change.name); });
            break;
        }
    }
    return store_file(serialise(loaded.hive));
}

void set_call_observer(CallObserver observer) { call_observer = observer; }

}  // namespace rt::registry
