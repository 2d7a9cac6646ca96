// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/log/testing/TextListSink.h"

void TextListSink::AddLine(const std::string& line) {
  m_lines.push_back(line);
  if (m_selectLast) {
    m_selected = static_cast<long>(m_lines.size()) - 1;
  }
}

void TextListSink::DeleteFirstLine() {
  if (m_lines.empty()) {
    return;
  }
  m_lines.pop_front();
  if (m_selected >= 0) {
    --m_selected;  // the same line stays selected; -1 once it is gone
  }
}
