#pragma once

#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/protocol/TVirtualProtocol.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quasel {

// The Thrift JSON protocol's text, written into and read straight from memory: the same bytes the library's JSON
// protocol writes, without its stream-based number conversions and its allocation per nested value. Every data
// channel message passes through here twice on each side, so this is on the path of every request.
//
// Reading takes only the plain form that writer produces (no white space, digits without sign or leading zero
// beyond a minus, strings of printable ASCII with the short escapes); it throws `Unsupported` at anything else —
// doubles, binary fields, \u escapes, other bytes, numbers out of range — so that the caller can read such a message
// with the library instead, which decides whether it is acceptable at all. A collection size beyond what the
// remaining bytes can hold is refused outright (`Oversized`). Writing takes every type but doubles and
// binary fields, which throw `Unsupported` as well.
//
// Threads: one object per message, on one thread.
class QuaselJsonProtocol : public apache::thrift::protocol::TVirtualProtocol<QuaselJsonProtocol> {
public:
    // Thrown where the plain form ends; never reaches a caller of the codec.
    struct Unsupported {};
    // A list, set or map that claims more elements than the bytes left could hold: the message is refused before
    // room is made for them.
    class Oversized : public apache::thrift::protocol::TProtocolException {
    public:
        Oversized() : TProtocolException(SIZE_LIMIT, "a collection claims more elements than the message holds") {}
    };

    // Writes into the text.
    explicit QuaselJsonProtocol(std::string& out);
    // Reads from the bytes, which must outlive the protocol.
    explicit QuaselJsonProtocol(std::string_view in);

    uint32_t writeStructBegin(const char* name);
    uint32_t writeStructEnd();
    uint32_t writeFieldBegin(const char* name, apache::thrift::protocol::TType fieldType, int16_t fieldId);
    uint32_t writeFieldEnd();
    uint32_t writeFieldStop();
    uint32_t writeMapBegin(apache::thrift::protocol::TType keyType, apache::thrift::protocol::TType valType,
                           uint32_t size);
    uint32_t writeMapEnd();
    uint32_t writeListBegin(apache::thrift::protocol::TType elemType, uint32_t size);
    uint32_t writeListEnd();
    uint32_t writeSetBegin(apache::thrift::protocol::TType elemType, uint32_t size);
    uint32_t writeSetEnd();
    uint32_t writeBool(bool value);
    uint32_t writeByte(int8_t byte);
    uint32_t writeI16(int16_t i16);
    uint32_t writeI32(int32_t i32);
    uint32_t writeI64(int64_t i64);
    uint32_t writeDouble(double dub);
    uint32_t writeString(const std::string& str);
    uint32_t writeBinary(const std::string& str);

    uint32_t readStructBegin(std::string& name);
    uint32_t readStructEnd();
    uint32_t readFieldBegin(std::string& name, apache::thrift::protocol::TType& fieldType, int16_t& fieldId);
    uint32_t readFieldEnd();
    uint32_t readMapBegin(apache::thrift::protocol::TType& keyType, apache::thrift::protocol::TType& valType,
                          uint32_t& size);
    uint32_t readMapEnd();
    uint32_t readListBegin(apache::thrift::protocol::TType& elemType, uint32_t& size);
    uint32_t readListEnd();
    uint32_t readSetBegin(apache::thrift::protocol::TType& elemType, uint32_t& size);
    uint32_t readSetEnd();
    uint32_t readBool(bool& value);
    uint32_t readBool(std::vector<bool>::reference value);
    uint32_t readByte(int8_t& byte);
    uint32_t readI16(int16_t& i16);
    uint32_t readI32(int32_t& i32);
    uint32_t readI64(int64_t& i64);
    uint32_t readDouble(double& dub);
    uint32_t readString(std::string& str);
    uint32_t readBinary(std::string& str);

private:
    // Where a value stands: inside an object, keys and values alternate (a number as key is quoted); inside an
    // array, values follow each other.
    struct Context {
        bool pair = false;
        bool first = true;
        bool colon = true;
    };

    // Separator before the next value, as the context has it; true when a number there is written quoted.
    bool writeSeparator();
    void writeInteger(int64_t value);
    void writeTypeName(apache::thrift::protocol::TType type);
    void writeQuoted(std::string_view text);
    void open(char bracket, bool pair);
    void close(char bracket);

    bool readSeparator();
    void expect(char ch);
    int64_t readInteger(int64_t min, int64_t max);
    apache::thrift::protocol::TType readTypeName();
    void readQuoted(std::string& text);
    void enter(char bracket, bool pair);
    void leave(char bracket);
    uint32_t readSize();
    [[noreturn]] static void unsupported();

    std::string* fOut = nullptr;
    const char* fPos = nullptr;
    const char* fEnd = nullptr;
    std::vector<Context> fContexts;
};

} // namespace quasel
