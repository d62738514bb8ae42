#include "variant/protocol/VariantConnection.h"

#include "variant/protocol/ExchangeForm.h"
#include "variant/protocol/LeaveRequests.h"

int CVariantConnection::SendUnmeasured(int code, const RequestBody& body) {
  CString text;
  return Send(text, code, body, false, nullptr, nullptr);
}

int CVariantConnection::RequestPrizePage() { return SendUnmeasured(REQ_PRIZE_PAGE, MakePrizePageRequest(Context())); }

int CVariantConnection::QueryActivity() { return SendUnmeasured(REQ_ACTIVITY_QUERY, MakeActivityQuery(Context())); }

int CVariantConnection::SubmitExchange(const RequestBody& form) { return SendUnmeasured(REQ_SUBMIT_EXCHANGE, form); }

int CVariantConnection::SendLeaveRequest(const std::string& reason) {
  return SendUnmeasured(REQ_LEAVE_REQUEST, MakeLeaveRequestBody(Context(), reason.c_str()));
}

int CVariantConnection::SendLeaveReply(int askerUserId, bool agree) {
  return SendUnmeasured(REQ_LEAVE_REPLY, MakeLeaveReplyBody(Context(), askerUserId, agree));
}
