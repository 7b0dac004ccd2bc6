#pragma once

class QWidget;

// Makes a text box refuse, with a beep, a typed character that code page
// 1252 cannot hold.
void InstallAnsiKeyFilter(QWidget* editor);
