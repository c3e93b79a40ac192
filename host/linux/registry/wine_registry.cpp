#include "host/linux/registry/wine_registry.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "host/linux/regular_file.h"

namespace linux_host {

namespace {

constexpr std::int32_t kErrorInvalidParameter = 87;
constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
constexpr host::RegKey kFirstPredefinedKey = 0x80000000u;  // HKEY_CLASSES_ROOT
constexpr host::RegKey kLastPredefinedKey = 0x80000006u;   // HKEY_DYN_DATA

// Windows-1252 bytes 0x80..0x9F; the five bytes it leaves undefined map to
// the same code point, as in the Windows table.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char To_Ansi(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (std::size_t i = 0; i < std::size(kCp1252High); ++i) {
        if (kCp1252High[i] == unit) return static_cast<char>(0x80 + i);
    }
    return '?';
}

std::string To_Ansi(std::u16string_view text) {
    std::string ansi;
    ansi.reserve(text.size());
    for (char16_t unit : text) ansi += To_Ansi(unit);
    return ansi;
}

// UTF-16LE bytes (an odd last byte is dropped) as ANSI bytes.
std::vector<std::uint8_t> Utf16le_To_Ansi(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> ansi;
    ansi.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        ansi.push_back(static_cast<std::uint8_t>(To_Ansi(unit)));
    }
    return ansi;
}

std::vector<std::uint8_t> To_Utf16le(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 * text.size());
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

bool Is_String_Type(std::int32_t type) {
    return type == host::kRegSz || type == host::kRegExpandSz || type == host::kRegMultiSz;
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Fold(std::string_view text) {
    std::string folded(text);
    std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) { return Fold(c); });
    return folded;
}

// A path with its components joined by single backslashes, empty ones
// (doubled or outer separators) dropped.
std::string Normal_Path(std::string_view path, std::string normal = {}) {
    while (!path.empty()) {
        const std::size_t separator = std::min(path.find('\\'), path.size());
        if (separator > 0) {
            if (!normal.empty()) normal += '\\';
            normal += path.substr(0, separator);
        }
        path.remove_prefix(std::min(separator + 1, path.size()));
    }
    return normal;
}

int Hex_Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One line of the file, read from left to right; every access is bounds-checked.
struct Cursor {
    std::string_view line;
    std::size_t pos = 0;

    bool at_end() const { return pos >= line.size(); }
    char peek() const { return at_end() ? '\0' : line[pos]; }
    void skip_blanks() {
        while (!at_end() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    }
    bool rest_is_blank() {
        skip_blanks();
        return at_end();
    }
    bool take(std::string_view word) {
        if (line.substr(pos, word.size()) != word) return false;
        pos += word.size();
        return true;
    }
    // Up to `max_digits` hex digits, at least one.
    bool take_hex(std::size_t max_digits, std::uint32_t& number) {
        number = 0;
        std::size_t digits = 0;
        while (digits < max_digits && !at_end() && Hex_Digit(line[pos]) >= 0) {
            number = (number << 4) | static_cast<std::uint32_t>(Hex_Digit(line[pos]));
            ++pos;
            ++digits;
        }
        return digits > 0;
    }
};

// One character of UTF-8 at the cursor as UTF-16; a byte that does not start
// a well-formed sequence stands for itself (Latin-1).
void Take_Utf8(Cursor& c, std::u16string& out) {
    const auto lead = static_cast<unsigned char>(c.line[c.pos]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    }
    bool well_formed = length > 0 && c.pos + length <= c.line.size();
    for (std::size_t i = 1; well_formed && i < length; ++i) {
        const auto next = static_cast<unsigned char>(c.line[c.pos + i]);
        well_formed = (next & 0xC0) == 0x80;
        code = (code << 6) | (next & 0x3Fu);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!well_formed || code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        out += static_cast<char16_t>(lead);
        ++c.pos;
        return;
    }
    if (code >= 0x10000) {
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
        out += static_cast<char16_t>(code);
    }
    c.pos += length;
}

// A quoted text up to the unescaped `terminator`, which is consumed. Escapes
// as Wine writes them: \\ \" \[ \] \a \b \e \f \n \r \t \v, octal \0 to \377,
// \x with up to four hex digits. False when the line ends first.
bool Take_Text(Cursor& c, char terminator, std::u16string& out) {
    while (!c.at_end()) {
        const char ch = c.line[c.pos];
        if (ch == terminator) {
            ++c.pos;
            return true;
        }
        if (static_cast<unsigned char>(ch) >= 0x80) {
            Take_Utf8(c, out);
            continue;
        }
        ++c.pos;
        if (ch != '\\') {
            out += static_cast<char16_t>(ch);
            continue;
        }
        if (c.at_end()) return false;
        const char escaped = c.line[c.pos++];
        switch (escaped) {
            case 'a': out += u'\a'; break;
            case 'b': out += u'\b'; break;
            case 'e': out += char16_t{27}; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'v': out += u'\v'; break;
            case 'x': {
                std::uint32_t unit = 0;
                out += c.take_hex(4, unit) ? static_cast<char16_t>(unit) : u'x';
                break;
            }
            default:
                if (escaped >= '0' && escaped <= '7') {
                    std::uint32_t unit = static_cast<std::uint32_t>(escaped - '0');
                    for (int i = 0; i < 2 && c.peek() >= '0' && c.peek() <= '7'; ++i) {
                        unit = unit * 8 + static_cast<std::uint32_t>(c.line[c.pos++] - '0');
                    }
                    out += static_cast<char16_t>(unit);
                } else {
                    out += static_cast<char16_t>(static_cast<unsigned char>(escaped));
                }
        }
    }
    return false;
}

// The file's lines, without their line ends.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = end + 1;
        return true;
    }
    // Where the next line starts.
    std::size_t pos() const { return std::min(pos_, text_.size()); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Comma-separated hex bytes; a "\" at the end of a line continues on the
// next. Without `bytes`, only steps over them.
bool Take_Hex_Bytes(Cursor& c, Lines& lines, std::vector<std::uint8_t>* bytes) {
    for (;;) {
        c.skip_blanks();
        if (c.at_end()) return true;
        if (c.peek() == '\\') {
            ++c.pos;
            std::string_view next;
            if (!c.rest_is_blank() || !lines.next(next)) return false;
            c = Cursor{next, 0};
            continue;
        }
        std::uint32_t byte = 0;
        if (!c.take_hex(2, byte)) return false;
        if (bytes != nullptr) bytes->push_back(static_cast<std::uint8_t>(byte));
        c.skip_blanks();
        if (c.peek() == ',') {
            ++c.pos;
        } else if (!c.at_end() && c.peek() != '\\') {
            return false;
        }
    }
}

// The data after "=": its type and its bytes as Windows holds them (strings as
// UTF-16LE with their NUL), then the ANSI view for the string types.
bool Take_Data(Cursor& c, Lines& lines, WineRegistry::Value& value) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t number = 0;
    if (c.peek() == '"' || c.take("str(")) {
        value.type = host::kRegSz;
        if (c.peek() != '"') {
            if (!c.take_hex(8, number) || !c.take("):")) return false;
            value.type = static_cast<std::int32_t>(number);
        }
        std::u16string text;
        if (!c.take("\"") || !Take_Text(c, '"', text)) return false;
        text += u'\0';
        bytes = To_Utf16le(text);
    } else if (c.take("dword:")) {
        if (!c.take_hex(8, number) || !c.rest_is_blank()) return false;
        value.type = host::kRegDword;
        bytes = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                 static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
    } else if (c.take("hex")) {
        value.type = host::kRegBinary;
        if (c.take("(")) {
            if (!c.take_hex(8, number) || !c.take(")")) return false;
            value.type = static_cast<std::int32_t>(number);
        }
        if (!c.take(":") || !Take_Hex_Bytes(c, lines, &bytes)) return false;
    } else {
        return false;
    }
    value.data = Is_String_Type(value.type) ? Utf16le_To_Ansi(bytes) : std::move(bytes);
    return true;
}

// A value line from its first non-blank character, '"' or '@': the name, "="
// and the data, which may take more lines from `lines`.
bool Take_Value(Cursor& c, Lines& lines, WineRegistry::Value& value) {
    if (c.peek() == '@') {
        ++c.pos;
    } else {
        ++c.pos;
        std::u16string name;
        if (!Take_Text(c, '"', name)) return false;
        value.name = To_Ansi(name);
    }
    c.skip_blanks();
    if (!c.take("=")) return false;
    c.skip_blanks();
    return Take_Data(c, lines, value);
}

// Where the unescaped `terminator` of a quoted text starting at `pos` is, as
// Take_Text finds it, or npos. A backslash hides the character after it, and
// the rest of an escape and UTF-8 never hold ASCII punctuation, so a
// terminator is escaped when an odd run of backslashes stands before it.
std::size_t Find_Terminator(std::string_view line, std::size_t pos, char terminator) {
    const std::size_t start = pos;
    while (pos < line.size()) {
        const auto* found = static_cast<const char*>(
            std::memchr(line.data() + pos, terminator, line.size() - pos));
        if (found == nullptr) return std::string_view::npos;
        const auto at = static_cast<std::size_t>(found - line.data());
        std::size_t backslashes = 0;
        while (at - backslashes > start && line[at - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return at;
        pos = at + 1;
    }
    return std::string_view::npos;
}

// Whether a line ends in "\", blanks aside: only such a line can take the
// next one as the rest of its hex bytes.
bool May_Continue(std::string_view line) {
    const std::size_t last = line.find_last_not_of(" \t");
    return last != std::string_view::npos && line[last] == '\\';
}

// Steps over a value line as Take_Value reads it, with the lines its hex
// bytes go on to, making nothing of it. Of Take_Data's forms only hex data
// can take more lines; a name ends where Take_Text ends it.
void Step_Over_Value(Cursor& c, Lines& lines) {
    if (c.peek() == '"') {
        const std::size_t end = Find_Terminator(c.line, c.pos + 1, '"');
        if (end == std::string_view::npos) return;
        c.pos = end;
    }
    ++c.pos;
    c.skip_blanks();
    if (!c.take("=")) return;
    c.skip_blanks();
    if (!c.take("hex")) return;
    std::uint32_t type = 0;
    if (c.take("(") && (!c.take_hex(8, type) || !c.take(")"))) return;
    if (c.take(":")) Take_Hex_Bytes(c, lines, nullptr);
}

// A key path as written (ending with its "]") as the registry names it:
// escapes decoded, in ANSI, components joined by single backslashes, folded.
std::string Key_Path(std::string_view written) {
    Cursor c{written, 0};
    std::u16string path;
    Take_Text(c, ']', path);
    return Fold(Normal_Path(To_Ansi(path)));
}

enum class Match { kOther, kSame, kBelow };

// How a key path as written (ending with its "]") stands to a folded path:
// the same key, a key below it, or another. A path of plain ASCII with only
// doubled backslashes is compared as it is read, stopping at the first
// difference; any other is decoded first.
Match Compare_Key_Path(std::string_view written, std::string_view path) {
    std::size_t matched = 0;                            // characters of `path` matched so far
    bool separator = false;                             // a separator before the next component
    for (std::size_t i = 0; i + 1 < written.size();) {  // the "]" left out
        const char ch = written[i];
        if (ch == '\\' && written[i + 1] == '\\' && i + 2 < written.size()) {
            separator = matched > 0;
            i += 2;
            continue;
        }
        if (ch == '\\' || static_cast<unsigned char>(ch) >= 0x80) {
            const std::string decoded = Key_Path(written);
            if (decoded == path) return Match::kSame;
            const bool below = decoded.size() > path.size() && decoded.compare(0, path.size(), path) == 0 &&
                               (path.empty() || decoded[path.size()] == '\\');
            return below ? Match::kBelow : Match::kOther;
        }
        if (matched == path.size()) return (separator || path.empty()) ? Match::kBelow : Match::kOther;
        if (separator) {
            if (path[matched] != '\\') return Match::kOther;
            ++matched;
            separator = false;
            if (matched == path.size()) return Match::kOther;
        }
        if (path[matched] != Fold(ch)) return Match::kOther;
        ++matched;
        ++i;
    }
    return matched == path.size() ? Match::kSame : Match::kOther;
}

}  // namespace

WineRegistry WineRegistry::load_file(const std::string& path) {
    std::string failure;
    return load_file(path, failure);
}

WineRegistry WineRegistry::load_file(const std::string& path, std::string& failure) {
    // A real prefix's file is about 1.6 MB; one forty times larger is no
    // registry a launcher should hold in memory.
    constexpr std::size_t kMaxFileSize = std::size_t{64} << 20;
    File_Contents file = Read_Regular_File(path, kMaxFileSize, kHeader);
    if (file.status == File_Contents::Status::Refused) failure = file.reason;
    return index(std::move(file.bytes));
}

WineRegistry WineRegistry::parse(std::string_view text) { return index(std::string(text)); }

// Notes the well-formed key lines and where their values are, and the arch
// line. Value lines are passed over, except that a line that may go on is
// read as the values are, so that the lines it takes are not taken for key
// lines (just as when the values are read).
WineRegistry WineRegistry::index(std::string text) {
    WineRegistry registry;
    registry.text_ = std::move(text);
    const std::string_view all = registry.text_;
    Lines lines(all);
    std::string_view line;
    if (!lines.next(line) || line.substr(0, kHeader.size()) != kHeader ||
        !Cursor{line, kHeader.size()}.rest_is_blank()) {
        registry.text_.clear();
        registry.text_.shrink_to_fit();
        return registry;
    }

    bool in_key = false;  // after a well-formed key line
    while (lines.next(line)) {
        const auto line_start = static_cast<std::size_t>(line.data() - all.data());
        Cursor c{line, 0};
        c.skip_blanks();
        const char first = c.peek();
        if (first == '[') {
            if (in_key) registry.key_lines_.back().values_end = line_start;
            const std::size_t end = Find_Terminator(line, c.pos + 1, ']');
            in_key = end != std::string_view::npos;  // values up to the next key line are skipped
            if (in_key) {
                registry.key_lines_.push_back(
                    Key_Line{line_start + c.pos + 1, line_start + end + 1, lines.pos(), all.size()});
            }
            continue;
        }
        if (first == '#' && !in_key && line.substr(c.pos) == "#arch=win64") {
            registry.win64_ = true;
            continue;
        }
        if ((first != '"' && first != '@') || !in_key || !May_Continue(line)) continue;
        Step_Over_Value(c, lines);
    }
    return registry;
}

std::string_view WineRegistry::path_text(const Key_Line& line) const {
    return std::string_view(text_).substr(line.path_begin, line.path_end - line.path_begin);
}

std::size_t WineRegistry::find_key(std::string_view path) const {
    const auto known = index_.find(path);
    if (known != index_.end()) return known->second;
    Key key;
    if (!table_made_ && passes_ >= kPassesBeforeTable) make_table();
    if (table_made_) {
        const auto named = table_.find(path);
        if (named == table_.end()) return kNoKey;
        key.lines = named->second;
    } else {
        ++passes_;
        bool exists = path.empty();  // the root always
        for (std::size_t i = 0; i < key_lines_.size(); ++i) {
            const Match match = Compare_Key_Path(path_text(key_lines_[i]), path);
            if (match == Match::kSame) key.lines.push_back(i);
            exists = exists || match != Match::kOther;
        }
        if (!exists) return kNoKey;
    }
    key.path = path;
    keys_.push_back(std::move(key));
    index_.emplace(path, keys_.size() - 1);
    return keys_.size() - 1;
}

void WineRegistry::make_table() const {
    table_.clear();
    table_.emplace("", std::vector<std::size_t>{});
    for (std::size_t i = 0; i < key_lines_.size(); ++i) {
        std::string path = Key_Path(path_text(key_lines_[i]));
        // The keys above it, nearest first, until one is there already.
        for (std::size_t end = path.rfind('\\'); end != std::string::npos && end > 0;
             end = path.rfind('\\', end - 1)) {
            if (!table_.try_emplace(path.substr(0, end)).second) break;
        }
        table_[std::move(path)].push_back(i);
    }
    table_made_ = true;
}

std::size_t WineRegistry::key_count() const {
    if (!table_made_) make_table();
    return table_.size();
}

std::size_t WineRegistry::key_of_handle(host::RegKey handle) const {
    if (handle == host::kHkeyLocalMachine) return find_key("");
    const auto open = handles_.find(handle);
    return open == handles_.end() ? kNoKey : open->second;
}

// The values of each line naming the key in turn; a name met again (in any
// letter case) replaces the value in its first place.
const std::vector<WineRegistry::Value>& WineRegistry::values_at(std::size_t key) const {
    Key& found = keys_[key];
    if (found.values_read) return found.values;
    found.values_read = true;
    std::unordered_map<std::string, std::size_t> names;  // folded name -> position
    for (const std::size_t i : found.lines) {
        const Key_Line& key_line = key_lines_[i];
        Lines lines(std::string_view(text_).substr(key_line.values_begin,
                                                   key_line.values_end - key_line.values_begin));
        std::string_view line;
        while (lines.next(line)) {
            Cursor c{line, 0};
            c.skip_blanks();
            if (c.peek() != '"' && c.peek() != '@') continue;  // ;; # and the like
            Value value;
            if (!Take_Value(c, lines, value)) continue;
            const auto [slot, added] = names.emplace(Fold(value.name), found.values.size());
            if (added) {
                found.values.push_back(std::move(value));
            } else {
                found.values[slot->second] = std::move(value);
            }
        }
    }
    return found.values;
}

const std::vector<WineRegistry::Value>* WineRegistry::values_of(std::string_view key_path) const {
    const std::size_t key = find_key(Fold(Normal_Path(key_path)));
    return key == kNoKey ? nullptr : &values_at(key);
}

std::int32_t WineRegistry::open(host::RegKey root, const char* sub_key, host::RegKey* result) {
    if (result == nullptr) return kErrorInvalidParameter;
    // HKEY_LOCAL_MACHINE is the root, found without looking for it.
    const std::size_t base = root == host::kHkeyLocalMachine ? kNoKey : key_of_handle(root);
    if (base == kNoKey && root != host::kHkeyLocalMachine) {
        // The other predefined roots (HKEY_CURRENT_USER, ...) hold no keys here.
        const bool predefined = root >= kFirstPredefinedKey && root <= kLastPredefinedKey;
        return predefined ? host::kErrorFileNotFound : host::kErrorInvalidHandle;
    }
    if (sub_key == nullptr || *sub_key == '\0') {  // the key itself, as RegOpenKeyA does
        *result = root;
        return host::kErrorSuccess;
    }
    const std::size_t found = find_key(Fold(Normal_Path(sub_key, base == kNoKey ? "" : keys_[base].path)));
    if (found == kNoKey) return host::kErrorFileNotFound;
    values_at(found);

    while (next_handle_ == 0 || handles_.count(next_handle_) != 0 ||
           (next_handle_ >= kFirstPredefinedKey && next_handle_ <= kLastPredefinedKey)) {
        next_handle_ += 4;
    }
    handles_.emplace(next_handle_, found);
    *result = next_handle_;
    next_handle_ += 4;
    return host::kErrorSuccess;
}

std::int32_t WineRegistry::enum_value(host::RegKey key, std::uint32_t index, char* name,
                                      std::uint32_t* name_capacity, std::int32_t* type, std::uint8_t* data,
                                      std::uint32_t* data_size) {
    if (name == nullptr || name_capacity == nullptr || (data != nullptr && data_size == nullptr)) {
        return kErrorInvalidParameter;
    }
    const std::size_t open = key_of_handle(key);
    if (open == kNoKey) return host::kErrorInvalidHandle;
    const std::vector<Value>& values = values_at(open);
    if (index >= values.size()) return host::kErrorNoMoreItems;

    const Value& value = values[index];
    const auto size = static_cast<std::uint32_t>(value.data.size());
    std::int32_t status = host::kErrorSuccess;
    // As Windows does: the data first, then the name, then type and size.
    if (data != nullptr && size > 0) {
        if (size > *data_size) {
            status = host::kErrorMoreData;
        } else {
            std::memcpy(data, value.data.data(), size);
            // A string without its own NUL gets one when there is room (not counted).
            if (Is_String_Type(value.type) && size < *data_size && data[size - 1] != 0) {
                data[size] = 0;
            }
        }
    }
    if (status == host::kErrorSuccess) {
        const auto length = static_cast<std::uint32_t>(value.name.size());
        if (length >= *name_capacity) {
            status = host::kErrorMoreData;
            if (*name_capacity > 0) {  // as much of the name as fits, and a NUL
                std::memcpy(name, value.name.data(), *name_capacity - 1);
                name[*name_capacity - 1] = '\0';
            }
        } else {
            std::memcpy(name, value.name.data(), length);
            name[length] = '\0';
            *name_capacity = length;
        }
    }
    if (type != nullptr) *type = value.type;
    if (data_size != nullptr) *data_size = size;
    return status;
}

std::int32_t WineRegistry::close(host::RegKey key) {
    if (key >= kFirstPredefinedKey && key <= kLastPredefinedKey) return host::kErrorSuccess;
    return handles_.erase(key) > 0 ? host::kErrorSuccess : host::kErrorInvalidHandle;
}

}  // namespace linux_host
