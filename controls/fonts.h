#pragma once

// The screens name Windows faces (細明體, 新細明體, 標楷體, Times New Roman, Tahoma, Arial)
// that fontconfig does not know; map them onto the installed Arphic and DejaVu faces.
// Call once after the application object exists; calling again is harmless.
void InstallFontSubstitutes();
