-- The library every asset list runs over. A list names the files a screen needs by masks: a
-- mask is the beginning of file names ("images/menu/", "images/menu/logo"), a trailing "*" is
-- allowed and changes nothing, and a leading "-" takes the files out again. A list is a table
-- of masks, nested tables and AsAtlas groups, loaded by the engine after the whole script has
-- run (so that the script may attach options to folders with SetFlags first):
--
--   menu = {
--       "images/menu/",
--       "-images/menu/big.png",
--       AsAtlas{ name = "menuatlas", "images/icons/" },
--   }
--
-- The engine provides _AddFiles, SetFlags, Start, GetNextFile, _StartAtlas and _EndAtlas.

-- Adds (or with exclude takes out) every file whose name begins with the pattern; recurse
-- takes in deeper folders too.
function DoAddFiles( pattern, exclude, recurse )
    file = ""
    repeat
        file = GetNextFile( pattern, file, recurse )
        if file ~= "" then
            _AddFiles( file, exclude, false )
        end
    until file == ""
end

function CleanFiles( mask )
    if string.sub( mask, -1 ) == "*" then
        return string.sub( mask, 1, -2 )
    end
    return mask
end

-- Used in the script's own code: the files of one folder, or of a whole tree.
function Add( mask ) DoAddFiles( CleanFiles( mask ), false, false ) end
function AddTree( mask ) DoAddFiles( CleanFiles( mask ), false, true ) end
function Exclude( mask ) DoAddFiles( CleanFiles( mask ), true, false ) end
function ExcludeTree( mask ) DoAddFiles( CleanFiles( mask ), true, true ) end

-- A group of the list whose images are packed into one texture atlas, named by the field
-- "name" (groups inside it join the outermost one).
function AsAtlas( t )
    local name = t.name or ""
    return function()
        _StartAtlas( name )
        Load( t )
        _EndAtlas()
    end
end

-- A mask of a list table: always a whole folder tree.
function HandleMask( mask )
    exclude = false
    if string.sub( mask, 1, 1 ) == "-" then
        mask = string.sub( mask, 2 )
        exclude = true
    end
    if string.sub( mask, -1 ) == "*" then
        mask = string.sub( mask, 1, -2 )
    end
    DoAddFiles( mask, exclude, true )
end

function Load( t )
    for _, item in ipairs( t ) do
        if type( item ) == "table" then
            Load( item )
        elseif type( item ) == "function" then
            item()
        else
            HandleMask( item )
        end
    end
end
