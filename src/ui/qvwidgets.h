#pragma once
// The wizard's own small widgets.
#include "ui/qv_details_dialog.h"
#include "ui/qv_static_text.h"
#include "ui/qv_text_ctrl.h"
