@echo off
rem Starts the program for startProgram in wine.mjs. The folder, LocalAppData and the
rem program come in the environment: a path on the command line would reach cmd with
rem its quotes escaped, and one written here would be read in the OEM code page.
cd /d "%TALLIMORE_START_FOLDER%"
if errorlevel 1 exit /b 1
set "LocalAppData=%TALLIMORE_START_LOCAL%"
"%TALLIMORE_START_EXE%"
