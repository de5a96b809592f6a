#pragma once

class QObject;

// Runs on the inquiry thread with the plug-in widget as its argument: reads
// the selected disk's firmware revision, asks the update server whether newer
// firmware exists and reports the answer with the widget's singalinquery:
// 0 and the offered version text for an offer, 19 for any other status of
// the server, or the code of neterrors.h that ended the conversation.
void Inquery(QObject* arg);
