#pragma once

class QWebEngineProfile;

// The one profile of the three panels: off the record, without HTTP cache. The first call also
// limits the browser to one renderer process (the panels show pages of one site).
QWebEngineProfile* SharedWebProfile();
