_StartAtlas( "open" )
_AddFiles( "images/icons/a.png", false, false )
_EndAtlas()
_EndAtlas()
_StartAtlas( "" )
Add( "images/menu/" )
Start()
list = { AsAtlas{ "fx/burst" }, GetNextFile( "audio/", "", true ) }
