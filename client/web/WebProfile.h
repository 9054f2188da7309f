#pragma once

class QWebEngineProfile;

// The one profile of the three panels: off the record, without HTTP cache. The first call also
// limits the browser to one renderer process (the panels show pages of one site).
QWebEngineProfile* SharedWebProfile();

// Before the application object: the panels' pictures are composed by Qt Quick's software
// renderer, which keeps no OpenGL stack and its buffers in the process for three small pages.
// A renderer the user chose (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is kept.
void ChooseWebRendering();
