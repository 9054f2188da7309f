#pragma once

class QWebEngineProfile;

// The one profile of the three panels: off the record, without HTTP cache. The first call also
// limits the browser to one renderer process (the panels show pages of one site), starts it
// without the zygote where the sandbox is off, and has the views drawn by Qt Quick's software
// renderer unless QT_QUICK_BACKEND or QSG_RHI_BACKEND chooses another.
QWebEngineProfile* SharedWebProfile();
