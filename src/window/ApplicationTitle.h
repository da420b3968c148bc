#pragma once
// The application's title, which the window's caption and the message boxes show.

// Titles the application "Tarnwick". Call once the application object exists.
void TitleApplication();
