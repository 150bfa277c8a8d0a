# Rewrites the generated readers so that every enumeration field goes through
# quasel::checkedEnumValue instead of a plain cast. Fails the build when the
# generator's output no longer has the expected form, rather than leaving a
# plain cast in place.
file(READ "${GENERATED}" source)
string(REGEX MATCHALL "static_cast<[A-Za-z_]+::type>\\(ecast[0-9]+\\)" casts "${source}")
if(NOT casts)
    message(FATAL_ERROR "no enumeration reads found in ${GENERATED}")
endif()
string(REGEX REPLACE "static_cast<([A-Za-z_]+)::type>\\((ecast[0-9]+)\\)"
       "::quasel::checkedEnumValue<\\1::type>(_\\1_VALUES_TO_NAMES, \\2)" source "${source}")
if(source MATCHES "static_cast<[A-Za-z_]+::type>\\(")
    message(FATAL_ERROR "an enumeration read in ${GENERATED} was left unchecked")
endif()
file(WRITE "${GENERATED}" "#include \"CheckedEnumValue.h\"\n${source}")
