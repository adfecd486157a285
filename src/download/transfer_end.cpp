#include "download/transfer_end.h"

#include "download/curl_info.h"
#include "download/failure_text.h"
#include "download/partial_file.h"
#include "download/transfer_course.h"

bool TransferEnd::Reached(const wxWebRequestEvent& event) {
  return event.GetState() != wxWebRequest::State_Idle && event.GetState() != wxWebRequest::State_Active;
}

TransferEnd TransferEnd::Of(const wxWebRequestEvent& event) {
  TransferEnd end;
  end.state = event.GetState();
  end.error = event.GetErrorDescription();
  end.head = ResponseHead::Of(event.GetResponse());
  end.connectCode = curl_info::ConnectCode(event.GetRequest());
  end.chainUnverified = curl_info::ChainUnverified(event.GetRequest());
  return end;
}

bool TransferEnd::BrokeOff(const TransferCourse& course, bool bytesArrived) const {
  const bool transport = state == wxWebRequest::State_Failed && !course.Stopped();
  const bool stall = state == wxWebRequest::State_Cancelled && course.StoppedByStall();
  // A refusal of the proxy's is no break, nor is an error status, nor a
  // certificate that does not verify.
  const bool answered = course.Judged() && head.status != 0;
  const bool refusedByProxy = connectCode != 0 && connectCode / 100 != 2;
  return (transport || stall) && (!answered || course.Writing()) && !refusedByProxy && !chainUnverified &&
         bytesArrived;
}

wxString TransferEnd::Failure(const TransferCourse& course, const wxString& proxyRefusal,
                              const PartialFile* file) const {
  if (course.Stopped()) return course.StopReason();
  if (!proxyRefusal.empty()) return proxyRefusal;
  // How much of the length the headers declared arrived (where they
  // declared none, the transport's text says what happened).
  if (file != nullptr && course.Writing() && file->Stored() < file->Total())
    return failure_text::Incomplete(file->Stored(), file->Total());
  return failure_text::Transport(error, state == wxWebRequest::State_Unauthorized, head);
}
