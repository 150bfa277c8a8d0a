/*
 * Writes and reads Thrift messages as JSON text in memory, one value at a time, as the message's
 * own write and read methods call in. Both directions rest on a stack of contexts, one for each
 * open bracket: a value first asks the top context which separator precedes it and whether a
 * number there is quoted. Begin calls push contexts and end calls pop them, so the calls must be
 * balanced. The byte counts returned are all 0. A throw leaves the text or the read position
 * partway, so the object is not to be used further.
 */
#include "QuaselJsonProtocol.h"

#include <thrift/transport/TTransportUtils.h>

#include <charconv>
#include <limits>
#include <memory>

namespace quasel {

namespace {

using apache::thrift::protocol::TType;

// The protocol keeps its transport for its settings only; nothing goes through it.
std::shared_ptr<apache::thrift::transport::TTransport> unusedTransport() {
    // One transport per thread serves the protocols built on it, so only a thread's first message
    // pays for the allocation.
    thread_local const auto transport = std::make_shared<apache::thrift::transport::TNullTransport>();
    return transport;
}

// Both directions use these names: the writer puts them out and readTypeName compares against
// them. Type codes without a case, such as T_STOP, throw.
std::string_view typeName(TType type) {
    switch (type) {
    case apache::thrift::protocol::T_BOOL:
        return "tf";
    case apache::thrift::protocol::T_BYTE:
        return "i8";
    case apache::thrift::protocol::T_I16:
        return "i16";
    case apache::thrift::protocol::T_I32:
        return "i32";
    case apache::thrift::protocol::T_I64:
        return "i64";
    case apache::thrift::protocol::T_DOUBLE:
        return "dbl";
    case apache::thrift::protocol::T_STRING:
        return "str";
    case apache::thrift::protocol::T_STRUCT:
        return "rec";
    case apache::thrift::protocol::T_MAP:
        return "map";
    case apache::thrift::protocol::T_SET:
        return "set";
    case apache::thrift::protocol::T_LIST:
        return "lst";
    default:
        // unsupported() is a private member, out of reach of this free function, so the exception
        // is thrown directly.
        throw QuaselJsonProtocol::Unsupported{};
    }
}

// How a byte below 0x30 is written inside a string: 1 as it is, 0 as \u00xx, else as a backslash and that letter.
constexpr char kShortEscapes[0x30] = {0, 0, 0,   0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r', 0, 0, //
                                      0, 0, 0,   0, 0, 0, 0, 0, 0,   0,   0,   0, 0,   0,   0, 0, //
                                      1, 1, '"', 1, 1, 1, 1, 1, 1,   1,   1,   1, 1,   1,   1, 1};

constexpr char kHexDigits[] = "0123456789abcdef";

} // namespace

QuaselJsonProtocol::QuaselJsonProtocol(std::string& out) : TVirtualProtocol(unusedTransport()), fOut(&out) {
    fContexts.reserve(16);
    // The outermost value stands in an array-like context on its first element, so it gets no
    // separator. Balanced calls never pop this entry, which keeps back() valid.
    fContexts.push_back(Context{});
}

QuaselJsonProtocol::QuaselJsonProtocol(std::string_view in)
    : TVirtualProtocol(unusedTransport()), fPos(in.data()), fEnd(in.data() + in.size()) {
    fContexts.reserve(16);
    fContexts.push_back(Context{});
}

void QuaselJsonProtocol::unsupported() {
    throw Unsupported{};
}

// ---- Writing ----------------------------------------------------------------

bool QuaselJsonProtocol::writeSeparator() {
    auto& context = fContexts.back();
    if (!context.pair) {
        if (!context.first) {
            fOut->push_back(',');
        }
        context.first = false;
        return false;
    }
    // Nothing precedes the first key of an object; the item after it is its value, hence the colon
    // flag.
    if (context.first) {
        context.first = false;
        context.colon = true;
        return true;
    }
    // The flag is read before it flips: true puts a colon before a value, false a comma before the
    // next key. Flipped, it tells whether this item is a key, where JSON demands quotes around a
    // number. In {"1":5,"2":6} the 5 finds true and returns false, the "2" finds false and returns
    // true.
    fOut->push_back(context.colon ? ':' : ',');
    context.colon = !context.colon;
    return context.colon;
}

void QuaselJsonProtocol::writeInteger(int64_t value) {
    const bool quoted = writeSeparator();
    // The longest value, the minimum of int64_t, takes 20 characters, so to_chars cannot run out
    // of room and its error code is not consulted.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    if (quoted) {
        fOut->push_back('"');
    }
    fOut->append(digits, end);
    if (quoted) {
        fOut->push_back('"');
    }
}

void QuaselJsonProtocol::writeTypeName(TType type) {
    const auto name = typeName(type);
    writeSeparator();
    fOut->push_back('"');
    fOut->append(name);
    fOut->push_back('"');
}

void QuaselJsonProtocol::writeQuoted(std::string_view text) {
    writeSeparator();
    // Counts the text and its two quotes; escapes can make the result longer, and then the string
    // grows as usual.
    fOut->reserve(fOut->size() + text.size() + 2);
    fOut->push_back('"');
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and index before the table.
        // As unsigned they take the branch below and are copied unchanged.
        const auto byte = static_cast<unsigned char>(ch);
        // The table ends at 0x2F; from 0x30 up only the backslash gets an escape.
        if (byte >= 0x30) {
            if (ch == '\\') {
                fOut->push_back('\\');
            }
            fOut->push_back(ch);
            continue;
        }
        const char escape = kShortEscapes[byte];
        if (escape == 1) {
            fOut->push_back(ch);
        } else if (escape != 0) {
            fOut->push_back('\\');
            fOut->push_back(escape);
        } else {
            fOut->append("\\u00");
            fOut->push_back(kHexDigits[byte >> 4]);
            fOut->push_back(kHexDigits[byte & 0x0F]);
        }
    }
    fOut->push_back('"');
}

void QuaselJsonProtocol::open(char bracket, bool pair) {
    // The bracket is itself a value of the enclosing context, so its separator is settled there
    // before the new context is pushed.
    writeSeparator();
    fOut->push_back(bracket);
    fContexts.push_back(Context{pair, true, true});
}

// A closing bracket takes no separator, and the parent context needs no update because open() has
// already counted this value.
void QuaselJsonProtocol::close(char bracket) {
    fContexts.pop_back();
    fOut->push_back(bracket);
}

uint32_t QuaselJsonProtocol::writeStructBegin(const char*) {
    open('{', true);
    return 0;
}

uint32_t QuaselJsonProtocol::writeStructEnd() {
    close('}');
    return 0;
}

// Field 1 holding the i32 5 comes out as "1":{"i32":5}. The id is a key and therefore quoted, the
// type name is the key of the inner object, and the value call that follows puts the colon.
uint32_t QuaselJsonProtocol::writeFieldBegin(const char*, TType fieldType, int16_t fieldId) {
    writeInteger(fieldId);
    open('{', true);
    writeTypeName(fieldType);
    return 0;
}

uint32_t QuaselJsonProtocol::writeFieldEnd() {
    close('}');
    return 0;
}

// Writes no marker: the reader takes the struct's closing brace as the end of its fields.
uint32_t QuaselJsonProtocol::writeFieldStop() {
    return 0;
}

// A map from the string a to the i32 5 becomes ["str","i32",1,{"a":5}]. Types and size are array
// elements; the entries get an object of their own, in which integer keys are quoted.
uint32_t QuaselJsonProtocol::writeMapBegin(TType keyType, TType valType, uint32_t size) {
    open('[', false);
    writeTypeName(keyType);
    writeTypeName(valType);
    writeInteger(size);
    open('{', true);
    return 0;
}

uint32_t QuaselJsonProtocol::writeMapEnd() {
    close('}');
    close(']');
    return 0;
}

// Header and elements share one array, so a list of 7 and 8 becomes ["i32",2,7,8].
uint32_t QuaselJsonProtocol::writeListBegin(TType elemType, uint32_t size) {
    open('[', false);
    writeTypeName(elemType);
    writeInteger(size);
    return 0;
}

uint32_t QuaselJsonProtocol::writeListEnd() {
    close(']');
    return 0;
}

uint32_t QuaselJsonProtocol::writeSetBegin(TType elemType, uint32_t size) {
    return writeListBegin(elemType, size);
}

uint32_t QuaselJsonProtocol::writeSetEnd() {
    return writeListEnd();
}

// Goes out as the digit 1 or 0, not as a JSON true or false.
uint32_t QuaselJsonProtocol::writeBool(bool value) {
    writeInteger(value ? 1 : 0);
    return 0;
}

uint32_t QuaselJsonProtocol::writeByte(int8_t byte) {
    writeInteger(byte);
    return 0;
}

uint32_t QuaselJsonProtocol::writeI16(int16_t i16) {
    writeInteger(i16);
    return 0;
}

uint32_t QuaselJsonProtocol::writeI32(int32_t i32) {
    writeInteger(i32);
    return 0;
}

uint32_t QuaselJsonProtocol::writeI64(int64_t i64) {
    writeInteger(i64);
    return 0;
}

// The text may be half written by now; encodeJson drops it and has the library write the message
// from the start.
uint32_t QuaselJsonProtocol::writeDouble(double) {
    unsupported();
}

uint32_t QuaselJsonProtocol::writeString(const std::string& str) {
    writeQuoted(str);
    return 0;
}

uint32_t QuaselJsonProtocol::writeBinary(const std::string&) {
    unsupported();
}

// ---- Reading ----------------------------------------------------------------

// Mirrors writeSeparator: consumes the separator the context expects.
bool QuaselJsonProtocol::readSeparator() {
    auto& context = fContexts.back();
    if (!context.pair) {
        if (!context.first) {
            expect(',');
        }
        context.first = false;
        return false;
    }
    if (context.first) {
        context.first = false;
        context.colon = true;
        return true;
    }
    expect(context.colon ? ':' : ',');
    context.colon = !context.colon;
    return context.colon;
}

// Also guards the end of the bytes, which it checks before looking at one. White space is not
// skipped and so fails the match.
void QuaselJsonProtocol::expect(char ch) {
    if (fPos == fEnd || *fPos != ch) {
        unsupported();
    }
    ++fPos;
}

// A minus and digits without a leading zero (a lone zero aside), within the range; anything else, a number character
// after them included, is left to the library.
int64_t QuaselJsonProtocol::readInteger(int64_t min, int64_t max) {
    const bool quoted = readSeparator();
    if (quoted) {
        expect('"');
    }
    const char* start = fPos;
    const char* digits = fPos != fEnd && *fPos == '-' ? fPos + 1 : fPos;
    // A zero after a minus is refused here, so -0 and -05 go to the library while a lone 0 passes.
    if (digits == fEnd || *digits < '0' || *digits > '9' || (*digits == '0' && digits != start)) {
        unsupported();
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(start, fEnd, value);
    // Digits that overflow int64_t show up in the error code. 007 is caught because the parse ends
    // beyond its first zero.
    if (error != std::errc() || (*digits == '0' && end != digits + 1) || value < min || value > max) {
        unsupported();
    }
    // from_chars stops at the point of 1.5 or the e of 1e3 and reports 1, so the next character is
    // examined too. Other characters are left to the next expect().
    if (end != fEnd) {
        switch (*end) {
        case '+':
        case '-':
        case '.':
        case 'e':
        case 'E':
            unsupported();
        default:
            break;
        }
    }
    fPos = end;
    if (quoted) {
        expect('"');
    }
    return value;
}

TType QuaselJsonProtocol::readTypeName() {
    readSeparator();
    expect('"');
    const char* start = fPos;
    // An unclosed name runs to the end of the bytes, where expect() throws.
    while (fPos != fEnd && *fPos != '"') {
        ++fPos;
    }
    const std::string_view name(start, static_cast<std::size_t>(fPos - start));
    expect('"');
    static constexpr TType kTypes[] = {
        apache::thrift::protocol::T_BOOL,   apache::thrift::protocol::T_BYTE,   apache::thrift::protocol::T_I16,
        apache::thrift::protocol::T_I32,    apache::thrift::protocol::T_I64,    apache::thrift::protocol::T_DOUBLE,
        apache::thrift::protocol::T_STRING, apache::thrift::protocol::T_STRUCT, apache::thrift::protocol::T_MAP,
        apache::thrift::protocol::T_SET,    apache::thrift::protocol::T_LIST};
    for (const auto type : kTypes) {
        if (typeName(type) == name) {
            return type;
        }
    }
    unsupported();
}

// Printable ASCII and the short escapes only: other bytes need the checks of a full JSON reader.
void QuaselJsonProtocol::readQuoted(std::string& text) {
    readSeparator();
    expect('"');
    text.clear();
    // Start of the plain characters not yet copied; they are appended in one piece at the next
    // backslash or closing quote. For a\nb that means a, then the newline, then b from a new run.
    const char* run = fPos;
    for (;;) {
        if (fPos == fEnd) {
            unsupported();
        }
        const auto byte = static_cast<unsigned char>(*fPos);
        if (byte == '"') {
            text.append(run, fPos);
            ++fPos;
            return;
        }
        if (byte < 0x20 || byte >= 0x7F) {
            unsupported();
        }
        if (byte != '\\') {
            ++fPos;
            continue;
        }
        text.append(run, fPos);
        // A backslash may be the last byte, with no letter after it to read.
        if (++fPos == fEnd) {
            unsupported();
        }
        switch (*fPos) {
        case '"':
            text.push_back('"');
            break;
        case '\\':
            text.push_back('\\');
            break;
        case 'b':
            text.push_back('\b');
            break;
        case 'f':
            text.push_back('\f');
            break;
        case 'n':
            text.push_back('\n');
            break;
        case 'r':
            text.push_back('\r');
            break;
        case 't':
            text.push_back('\t');
            break;
        default:
            unsupported();
        }
        run = ++fPos;
    }
}

void QuaselJsonProtocol::enter(char bracket, bool pair) {
    readSeparator();
    expect(bracket);
    fContexts.push_back(Context{pair, true, true});
}

// When a list holds more elements than its size claims, a comma stands here instead of the
// bracket, and the match throws.
void QuaselJsonProtocol::leave(char bracket) {
    expect(bracket);
    fContexts.pop_back();
}

// Every element takes at least one byte, so no collection holds more elements than there are bytes left.
uint32_t QuaselJsonProtocol::readSize() {
    const auto size = readInteger(0, std::numeric_limits<uint32_t>::max());
    // In ["i32",1000,1] three bytes follow the size, so 1000 is refused. decodeJson passes this
    // exception on instead of trying the library.
    if (size > fEnd - fPos) {
        throw Oversized();
    }
    return static_cast<uint32_t>(size);
}

uint32_t QuaselJsonProtocol::readStructBegin(std::string&) {
    enter('{', true);
    return 0;
}

uint32_t QuaselJsonProtocol::readStructEnd() {
    leave('}');
    return 0;
}

uint32_t QuaselJsonProtocol::readFieldBegin(std::string&, TType& fieldType, int16_t& fieldId) {
    // The brace is only looked at; readStructEnd consumes it. This has to precede readInteger,
    // which would expect a comma or a quote here. fieldId keeps its old value.
    if (fPos != fEnd && *fPos == '}') {
        fieldType = apache::thrift::protocol::T_STOP;
        return 0;
    }
    fieldId = static_cast<int16_t>(readInteger(0, std::numeric_limits<int16_t>::max()));
    enter('{', true);
    fieldType = readTypeName();
    return 0;
}

uint32_t QuaselJsonProtocol::readFieldEnd() {
    leave('}');
    return 0;
}

uint32_t QuaselJsonProtocol::readMapBegin(TType& keyType, TType& valType, uint32_t& size) {
    enter('[', false);
    keyType = readTypeName();
    valType = readTypeName();
    size = readSize();
    enter('{', true);
    return 0;
}

// Closes in the reverse order of readMapBegin: the object of entries, then the array around it.
uint32_t QuaselJsonProtocol::readMapEnd() {
    leave('}');
    leave(']');
    return 0;
}

uint32_t QuaselJsonProtocol::readListBegin(TType& elemType, uint32_t& size) {
    enter('[', false);
    elemType = readTypeName();
    size = readSize();
    return 0;
}

uint32_t QuaselJsonProtocol::readListEnd() {
    leave(']');
    return 0;
}

uint32_t QuaselJsonProtocol::readSetBegin(TType& elemType, uint32_t& size) {
    return readListBegin(elemType, size);
}

uint32_t QuaselJsonProtocol::readSetEnd() {
    return readListEnd();
}

uint32_t QuaselJsonProtocol::readBool(bool& value) {
    // A 2 is out of range and throws instead of passing for either value.
    value = readInteger(0, 1) == 1;
    return 0;
}

// A std::vector<bool> hands out proxies that cannot bind to bool&, so its elements need this
// overload.
uint32_t QuaselJsonProtocol::readBool(std::vector<bool>::reference value) {
    bool read = false;
    readBool(read);
    value = read;
    return 0;
}

uint32_t QuaselJsonProtocol::readByte(int8_t& byte) {
    // The bounds make the narrowing cast lossless; readI16 and readI32 rely on the same pattern.
    byte = static_cast<int8_t>(readInteger(std::numeric_limits<int8_t>::min(), std::numeric_limits<int8_t>::max()));
    return 0;
}

uint32_t QuaselJsonProtocol::readI16(int16_t& i16) {
    i16 = static_cast<int16_t>(readInteger(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
    return 0;
}

uint32_t QuaselJsonProtocol::readI32(int32_t& i32) {
    i32 = static_cast<int32_t>(readInteger(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return 0;
}

uint32_t QuaselJsonProtocol::readI64(int64_t& i64) {
    i64 = readInteger(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    return 0;
}

// decodeJson catches the throw and reads the whole message again with the library, from its first
// byte.
uint32_t QuaselJsonProtocol::readDouble(double&) {
    unsupported();
}

uint32_t QuaselJsonProtocol::readString(std::string& str) {
    readQuoted(str);
    return 0;
}

uint32_t QuaselJsonProtocol::readBinary(std::string&) {
    unsupported();
}

} // namespace quasel
