MakeDialog{ name = "broken", Window{ name = ,
