#pragma once

#include <QString>

// Words a user understands for what went wrong, translated in the context
// "UpgradeProductFw" of the plug-in's translations.

// The cause of a failed upgrade from its result (a code of neterrors.h or a
// NetFlashResult of result_codes.h); empty for a result without a known
// cause.
QString upgradeFailureReason(int result);

// What the update label shows for an inquiry that failed with a code of
// neterrors.h; empty for an answer of the server (0, 19 or another status).
QString inquiryFailureText(int code);

// The upgrade's result for the disk service's answer to updateFW.
int flashResult(int serviceAnswer);
