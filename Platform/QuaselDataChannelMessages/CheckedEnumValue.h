#pragma once

#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>

#include <cstdint>
#include <map>

namespace quasel {

// The generated readers store an enumeration's wire number with a plain cast,
// and an enumeration holding a number outside its cases is undefined: the
// build routes each such cast through here, which refuses the message instead.
template <class Enum> Enum checkedEnumValue(const std::map<int, const char*>& cases, std::int32_t number) {
    if (cases.find(number) == cases.end()) {
        throw apache::thrift::protocol::TProtocolException(apache::thrift::protocol::TProtocolException::INVALID_DATA,
                                                           "an enumeration field holds a number outside its cases");
    }
    return static_cast<Enum>(number);
}

} // namespace quasel
