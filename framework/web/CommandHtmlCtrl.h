// A web control that turns the in-page command addresses (UrlCommand.h) into actions instead of
// navigations, and that can click the links of its page, or the first element of any kind, by
// their text.
#pragma once

#include "framework/web/HtmlCtrl.h"

class CCommandHtmlCtrl : public CHtmlCtrl {
  DECLARE_DYNAMIC(CCommandHtmlCtrl)

 public:
  CCommandHtmlCtrl() = default;

  void OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName, CByteArray& baPostedData,
                         LPCTSTR lpszHeaders, BOOL* pbCancel) override;
  // Clicks every link of the loaded page whose text equals `text` (GBK), in document order;
  // nothing when no page is loaded or no link has the text.
  virtual void ClickLinkByText(LPCSTR text);
  // Clicks the first element of the loaded page, of whatever kind, whose text equals `text`
  // (GBK); nothing when no page is loaded or none has the text.
  void ClickElementByText(LPCSTR text);

 protected:
  afx_msg LRESULT OnUrlCommand(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
