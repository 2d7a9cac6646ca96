# SPDX-License-Identifier: GPL-3.0-or-later
# Writes INPUT (a JSON file) into OUTPUT as the body of SampleScenarioText().
file(READ ${INPUT} _text)
string(FIND "${_text}" ")r7sim\"" _clash)
if(NOT _clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter )r7sim\"")
endif()
file(WRITE ${OUTPUT}.tmp
  "// Generated from ${INPUT}; edit that file instead.\n"
  "#include \"simulator/Scenario.h\"\n\n"
  "namespace Halvo::Simulator {\n\n"
  "namespace {\n"
  "constexpr const char kSampleScenario[] = R\"r7sim(${_text})r7sim\";\n"
  "}  // namespace\n\n"
  "std::string_view SampleScenarioText() {\n"
  "  return std::string_view(kSampleScenario, sizeof(kSampleScenario) - 1);\n"
  "}\n\n"
  "}  // namespace Halvo::Simulator\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
