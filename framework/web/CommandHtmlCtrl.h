// A web control that turns the in-page command addresses (UrlCommand.h) into actions instead of
// navigations, and that can click an element of its page by the element's text.
#pragma once

#include "framework/web/HtmlCtrl.h"

class CCommandHtmlCtrl : public CHtmlCtrl {
  DECLARE_DYNAMIC(CCommandHtmlCtrl)

 public:
  CCommandHtmlCtrl() = default;

  void OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName, CByteArray& baPostedData,
                         LPCTSTR lpszHeaders, BOOL* pbCancel) override;
  // Clicks the first element of the loaded page whose text equals `text` (GBK); nothing when no
  // page is loaded or none has the text.
  virtual void ClickLinkByText(LPCSTR text);

 protected:
  afx_msg LRESULT OnUrlCommand(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
