#pragma once

class QObject;

// Runs on the inquiry thread with the plug-in widget as its argument: reads
// the selected disk's firmware revision, asks the update server whether newer
// firmware exists and reports the answer with the widget's singalinquery
// (the code, and the offered version text when the code is 0).
void Inquery(QObject* arg);
