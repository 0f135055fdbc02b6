# Writes client.py into a C++ header as one raw string literal, so that the
# extension module carries its Python layer inside it.
# Usage: cmake -DINPUT=client.py -DOUTPUT=client_source.h -P embed.cmake
file(READ "${INPUT}" content)
file(WRITE "${OUTPUT}.tmp"
  "// Generated from client.py by embed.cmake; edit client.py instead.\n"
  "#pragma once\n\nnamespace automation {\n"
  "inline constexpr const char* kClientSource = R\"client_py(${content})client_py\";\n"
  "}  // namespace automation\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
